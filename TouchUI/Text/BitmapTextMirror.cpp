/*
 * Keeps a plain copy of a text's settings and later tells whether the live ones have moved away
 * from it. Capture fills the copy; DiffersFrom compares but leaves the copy as it was, so a
 * difference keeps being reported until Capture runs again. Two settings, the hidden flag and the
 * camera, are also pushed back through the text's own setters during the comparison.
 */
#include "TouchUI/Text/BitmapTextMirror.h"
#include "TouchUI/Text/BitmapText.h"

void BitmapTextMirror::Capture(const BitmapText& source)
{
    m_Text = source.text;
    m_FontAsset = source.fontAsset.Get();
    m_DepthOffset = source.depthOffset;
    m_GlyphHeight = source.glyphHeight;
    m_AdvanceScale = source.advanceScale;
    m_LineSpacingFactor = source.lineSpacingFactor;
    m_AnchorKind = source.anchorKind;
    m_LineAlignment = source.lineAlignment;
    m_TabWidth = source.tabWidth;
    m_WrapWidth = source.wrapWidth;
    m_WrapWidthInPixels = source.wrapWidthInPixels;
    m_AllowLineBreaks = source.allowLineBreaks;
    m_ColorTags = source.colorTags;
    m_Masked = source.masked;
    m_MaskGlyph = source.maskGlyph;
    m_Color = source.textColor;
    m_PixelExact = source.pixelExact;
    m_Hidden = source.hidden;
    m_Persistent = source.persistent;
    m_Camera = source.viewCamera.Get();
}

bool BitmapTextMirror::DiffersFrom(BitmapText& text)
{
    bool differs = false;
    // The field may have been written directly, without Hide; passing its own value back runs that
    // method's work. This and the camera check stand before the return so that its short-circuit
    // can't skip them.
    if (m_Hidden != text.hidden)
    {
        text.Hide(text.hidden);
        differs = true;
    }
    if (m_Camera != text.viewCamera.Get())
    {
        text.SetCamera(text.viewCamera.Get());
        differs = true;
    }
    const OrvelEngine::Color c = text.textColor;
    return differs || m_Text != text.text || m_FontAsset != text.fontAsset.Get() || m_DepthOffset != text.depthOffset ||
           m_GlyphHeight != text.glyphHeight || m_AdvanceScale != text.advanceScale || m_LineSpacingFactor != text.lineSpacingFactor ||
           m_AnchorKind != text.anchorKind || m_LineAlignment != text.lineAlignment || m_TabWidth != text.tabWidth ||
           m_WrapWidth != text.wrapWidth || m_WrapWidthInPixels != text.wrapWidthInPixels || m_AllowLineBreaks != text.allowLineBreaks ||
           m_ColorTags != text.colorTags || m_Masked != text.masked || m_MaskGlyph != text.maskGlyph || m_Color.r != c.r ||
           m_Color.g != c.g || m_Color.b != c.b || m_Color.a != c.a || m_PixelExact != text.pixelExact || m_Persistent != text.persistent;
}
