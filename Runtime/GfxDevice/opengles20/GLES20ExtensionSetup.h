#pragma once

struct GraphicsCapabilities;

// The first step of the OpenGL ES 2.0 capability fill: entry points with
// their suffix fallbacks, the multisample extension, the common fill, and
// the half-float type, program binary, uniform block and precision answers.
void InitGLES20Extensions(GraphicsCapabilities& caps);
void LoadGLES20ExtensionEntryPoints();
void SelectMultisampleExtensionGLES20(bool& appleMultisample, bool& renderToTextureMultisample, int& maxSamplesEnum);
