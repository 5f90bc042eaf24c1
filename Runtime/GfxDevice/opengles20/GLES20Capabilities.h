#pragma once

struct GraphicsCapabilities;

// The OpenGL ES 2.0 capability fill, run once before the ES 2.0 device is
// constructed: the extension set-up, then limits, texture and render-target
// format support, depth/stencil answers and driver workarounds.
void InitGLES20Capabilities(GraphicsCapabilities& caps);

// Whether a colour texture of this internal format, format and type can be
// rendered into (with a 16-bit depth renderbuffer); GL bindings are kept.
bool ProbeRenderTextureFormatGLES20(unsigned internalFormat, unsigned format, unsigned type);
