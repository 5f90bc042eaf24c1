#pragma once
// Edit-time change detection of a text: the settings as last seen, so the
// authoring tools can lay the text out again when one of them changes.
#include <cstdint>
#include <string>
#include "ScriptAPI/MathValues.h"

namespace OrvelEngine
{
class Camera;
class TextAsset;
} // namespace OrvelEngine

class BitmapText;

class BitmapTextMirror
{
public:
    void Capture(const BitmapText& source);
    bool IsValid() const { return true; }
    // True when any setting differs; a changed hidden flag or camera is
    // applied to the text on the way.
    bool DiffersFrom(BitmapText& text);

private:
    std::u16string m_Text;
    OrvelEngine::TextAsset* m_FontAsset = nullptr;
    float m_DepthOffset = 0.0F;
    float m_GlyphHeight = 0.0F;
    float m_AdvanceScale = 0.0F;
    float m_LineSpacingFactor = 0.0F;
    int32_t m_AnchorKind = 0;
    int32_t m_LineAlignment = 0;
    int32_t m_TabWidth = 0;
    float m_WrapWidth = 0.0F;
    bool m_WrapWidthInPixels = false;
    bool m_AllowLineBreaks = false;
    bool m_ColorTags = false;
    bool m_Masked = false;
    std::u16string m_MaskGlyph;
    OrvelEngine::Color m_Color{};
    bool m_PixelExact = false;
    bool m_Hidden = false;
    bool m_Persistent = false;
    OrvelEngine::Camera* m_Camera = nullptr;
};
