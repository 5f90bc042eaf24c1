#pragma once

struct GraphicsCapabilities;

// The OpenGL ES 3.0 capability fill, run before the ES 3.0 device exists:
// entry points, multisampling, the common fill, limits, fixed answers and
// per-format support.
void InitGLES30Capabilities(GraphicsCapabilities& caps);
// Its first step: the extension table from the ES 3.0 core, multisampled
// render-to-texture, the common fill and the ES 3.0 answers.
void InitES3Extensions(GraphicsCapabilities& caps);
void LoadES3EntryPoints();
void DetectMultisampledRenderToTexture(bool& supported, int& maxSamplesQuery);
