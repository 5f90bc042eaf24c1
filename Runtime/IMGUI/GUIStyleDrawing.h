#pragma once
#include "Runtime/Core/Math.h"

class Material;
class Texture;
class Texture2D;

// The per-pixel clipping every immediate-mode GUI quad is drawn with: a
// 16 x 16 alpha texture, opaque inside and transparent on its outer ring,
// bound once in the global property sheet as "_GUIClipTexture" with
// eye-linear coordinates through the built-in "_GUIClipTextureMatrix" (which
// the clip state points at the visible rectangle), and the two materials of
// the built-in clipping shaders that mask with it. Each is made on first use
// and made again when destroyed; main thread only.
Texture2D* GetGUIClipTexture();
// From "Internal-GUITextureClip.shader": images and backgrounds. Null (and
// nothing drawn) when that shader is not among the built-in resources.
Material* GetGUITextureClipMaterial();
// From "Internal-GUITextureClipText.shader": text, with "_Color" and
// "_MainTex" set per draw.
Material* GetGUITextClipMaterial();

// A texture over the GUI rectangle (y growing downwards) in the colour, its
// borders unstretched, masked by the clip texture.
void DrawGUIImageClipped(const Rectf& rect, Texture* texture, const ColorRGBA& color, int left, int right, int top,
                         int bottom);
