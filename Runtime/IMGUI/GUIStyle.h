#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/IMGUI/RectOffset.h"

// How a piece of immediate-mode GUI is drawn, in the layout the script
// GUIStyle and GUIStyleState point at, with its one field list for the four
// transfers.

// The look of one state of a style.
struct GUIStyleState
{
    static const char* TypeName() { return "GUIStyleState"; }
    static constexpr size_t kMinStreamedSize = 24;

    int32_t m_Background = 0; // instance id of a Texture2D
    ColorRGBA m_TextColor{0.0F, 0.0F, 0.0F, 1.0F};

    // Whether the background texture is alive.
    bool HasBackground() const;

    // A reference and a colour.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Font;
class GUIState;
class TextLayout;
struct GUIContent;

struct GUIStyle
{
    static const char* TypeName() { return "GUIStyle"; }
    // An unnamed style: every field but the name's bytes.
    static constexpr size_t kMinStreamedSize = 312;
    static constexpr int kStateCount = 8;

    EngineString m_Name;
    // normal, hover, active, focused, on-normal, on-hover, on-active, on-focused
    GUIStyleState m_States[kStateCount];
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    int32_t m_Font = 0; // instance id of a Font
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    uint8_t m_WordWrap = 0;
    uint8_t m_RichText = 1;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0, 0);
    float m_FixedWidth = 0;
    float m_FixedHeight = 0;
    uint8_t m_StretchWidth = 1;
    uint8_t m_StretchHeight = 0;

    // The name, the eight states, the four offsets, the font (its reference
    // after the backgrounds in a remap) and the layout numbers.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    enum ImagePosition : int32_t
    {
        kImageLeft = 0,
        kImageAbove = 1,
        kImageOnly = 2,
        kTextOnly = 3,
    };
    // Where a control's image and text go inside the padded rectangle: the
    // image is scaled down uniformly to fit (never up); a rect not placed
    // keeps width 0. The block sits by the alignment (a TextAnchor) plus the
    // content offset.
    struct Placement
    {
        Rectf imageRect = Rectf(0, 0, 0, 0);
        Rectf textRect = Rectf(0, 0, 0, 0);
        float contentWidth = 0;
        float contentHeight = 0;
    };
    // The style's own font, else the GUI default font, else the built-in one.
    Font* GetFont() const;
    // The font's line spacing at the style's font size; 0 without a font.
    float GetLineHeight() const;
    // The GUI default font becomes the font; null: the built-in "Arial.ttf",
    // or none when it is missing. Graphics start-up sets it once with null.
    static void SetDefaultFont(Font* font);
    static Font* GetDefaultFont();
    // The built-in default font, remembered while it lives; when missing,
    // "Couldn't load default font or font material!" is logged every time.
    static Font* LoadBuiltinDefaultFont();
    // Both fonts forgotten (engine clean-up).
    static void ForgetDefaultFonts();

    // The text layout of content in a padded rect with the style's settings
    // and the colour; null for an image-only style that wraps.
    static TextLayout* RequestTextLayout(const Rectf& padded, const GUIContent& content, Font* font, int32_t alignment,
                                         bool wordWrap, bool richText, PackedColorRGBA color, int32_t fontSize,
                                         int32_t fontStyle, int32_t imagePosition);
    // That request with this style's padded rect, font and settings, in the
    // measuring colour.
    TextLayout* LayoutForStyle(const Rectf& rect, const GUIContent& content) const;
    // The GUI state's colour times its content colour times the normal
    // state's text colour, alpha halved when the GUI is disabled.
    PackedColorRGBA MeasuringColor() const;
    // The size the content wants, padding and fixed sizes included.
    Vector2f CalcSize(const GUIContent& content) const;
    // The height the content wants at that width, padding included.
    float CalcHeight(const GUIContent& content, float width) const;
    // The narrowest (at most 32 when wrapping) and widest the content wants.
    void CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const;
    // Where the cursor before the text index is drawn in the rect, content
    // offset included; (0, 0) without a layout.
    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index) const;

    // The rect less the offsets: (x + left, y + top, width - left - right,
    // height - top - bottom).
    static Rectf PaddedRect(const Rectf& rect, const RectOffset& offsets);
    static Placement PlaceContent(const Rectf& padded, const Vector2f& imageSize, const Vector2f& textSize,
                                  const Vector2f& contentOffset, int32_t imagePosition, int32_t alignment);
    // The state that draws a control: hover, focused and active (or their
    // "on" forms) only when they have a background; normal (or on-normal)
    // otherwise, and always when the GUI is disabled.
    const GUIStyleState& SelectState(bool guiEnabled, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;

    // Drawing (the repaint event): the rect rounded to pixels with the fixed
    // sizes, culled only vertically against the visible rect, the chosen
    // state's background (grown by the overflow, borders unstretched), then
    // the content, text before image, all through the clipping shaders.
    void Draw(GUIState& gui, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    void DrawBackground(GUIState& gui, const Rectf& rect, const GUIStyleState& state) const;
    void DrawContent(GUIState& gui, const Rectf& rect, const GUIContent& content, const GUIStyleState& state) const;
    // The layout through the text-clip material in the colour, placed in the text rect.
    // `font`: the style's font the layout was made with.
    void DrawTextClipped(const Rectf& textRect, TextLayout& layout, Font* font, const ColorRGBA& textColor) const;

private:
    // DrawContent; `clipIsVisibleRect`: the clip matrix is known to be at the
    // visible rect already, so that content which is not clipped leaves it.
    void DrawContentWithClip(GUIState& gui, const Rectf& rect, const GUIContent& content, const GUIStyleState& state,
                             bool clipIsVisibleRect) const;
};

extern template void GUIStyleState::Transfer(BinaryWriteTransfer&);
extern template void GUIStyleState::Transfer(BinaryReadTransfer&);
extern template void GUIStyleState::Transfer(ReferenceRemapTransfer&);
extern template void GUIStyleState::Transfer(TypeTreeBuilder&);
extern template void GUIStyle::Transfer(BinaryWriteTransfer&);
extern template void GUIStyle::Transfer(BinaryReadTransfer&);
extern template void GUIStyle::Transfer(ReferenceRemapTransfer&);
extern template void GUIStyle::Transfer(TypeTreeBuilder&);
