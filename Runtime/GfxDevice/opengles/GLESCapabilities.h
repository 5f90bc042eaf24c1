#pragma once
#include <initializer_list>
#include <string>

struct GraphicsCapabilities;

// The part of the capability fill both GLES devices share: driver strings,
// driver version, video memory estimate, vertex limits, vendor flags and
// the debug-marker, QCOM alpha-test and debug-output flags (the current
// extension table must be loaded). Prints the renderer, vendor, version and
// extension lines.
void FillCommonGLCapabilities(GraphicsCapabilities& caps);

// Whether the current extension table holds any of the extensions.
bool HasAnyGLExtension(std::initializer_list<const char*> names);
// The integer the driver gives for the GL enum `name`; `start` when it
// writes none.
int ReadGLInteger(unsigned int name, int start);

// Position of needle in text[start, start + length), or -1.
int FindInString(const char* text, const char* needle, int start, int length);
// The text after "OpenGL ES <version> ", or "n/a" when the version text has
// another form or ends after its third word.
std::string DriverVersionFromVersionText(const std::string& version);
// The smallest power of two not below the system memory, divided by 4.
float EstimateVideoMemoryMB(int systemMemoryMB);

// The system memory the estimate starts from (tests set another; 0 restores
// the machine's).
void SetSystemMemoryMBForCapabilities(int megabytes);

// Where the vertex buffer code reads the vertex-attribute limit.
const int* GetMaxVertexAttribsAddress();
