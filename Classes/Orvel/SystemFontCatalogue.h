#pragma once
#include <cstdint>
#include <map>
#include <string>

struct SystemVersionFlags;

// What FreeType reports for one face of a system font file. The texts are
// constant and shared, never copied into the catalogue.
struct SystemFontFace
{
    const char* familyName;
    const char* styleName;
    // Bit 0 italic, bit 1 bold, as the file declares them (not from the name).
    int32_t styleFlags;
    int32_t faceFlags;
};

// The faces of the system font files, by file stem (the file name without
// folder and extension, matched bytewise) and face index, so the font engine
// can describe a system font without opening it.
struct SystemFontCatalogue
{
    typedef std::map<int32_t, SystemFontFace> FaceTable;
    std::map<std::string, FaceTable> files;
};

// Enters (or replaces) one face of a file.
void AddSystemFontFace(SystemFontCatalogue& catalogue, const char* stem, int32_t faceIndex, const char* familyName,
                       const char* styleName, int32_t styleFlags, int32_t faceFlags);

// The built-in list (1-7) for a system with these version flags.
int SelectSystemFontList(const SystemVersionFlags& flags);

// Fills an empty catalogue from the list the running system's version flags
// select; a catalogue that already holds a file is left as it is.
void BuildSystemFontCatalogue(SystemFontCatalogue& catalogue);
void BuildSystemFontCatalogue(SystemFontCatalogue& catalogue, const SystemVersionFlags& flags);

// The process's catalogue: the font engine creates it empty at its start-up
// (memory label "Font") and destroys it at shutdown. Null outside that span.
SystemFontCatalogue* CreateSystemFontCatalogue();
void DestroySystemFontCatalogue();
SystemFontCatalogue* GetSystemFontCatalogue();

// The catalogue's one query, filling the process's catalogue on first use.
// False, writing nothing, when the file is unknown (the caller then opens it).
// Otherwise faceCount is the file's number of faces and faceFound tells
// whether it has `faceIndex`; only then are the names and flags written.
bool LookupSystemFontFace(const char* stem, std::string& familyName, std::string& styleName, int32_t& styleFlags,
                          int32_t& faceFlags, int32_t faceIndex, int32_t& faceCount, bool& faceFound);
