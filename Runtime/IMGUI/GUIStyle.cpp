/*
 * Streams style records, picks the look for a control's state, places image and text inside a
 * rect, and measures content. Measuring goes through LayoutForStyle, which strips the padding and
 * lets RequestTextLayout work out the wrap width before the text layout cache is asked; only
 * CalcMinMaxWidth asks the cache itself. Fonts and textures are held as instance ids and looked up
 * at each use, so a destroyed object counts as none and the next fallback applies. The default
 * font ids are shared by all styles and stay set until ForgetDefaultFonts clears them.
 */
#include "Runtime/IMGUI/GUIStyle.h"
#include <algorithm>
#include <cmath>
#include <type_traits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutCache.h"
#include "Runtime/Serialize/ReferenceTransfer.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"

namespace
{
// Entry i names m_States[i], and SelectState relies on the same order: four looks for off, then
// the same four for on. Reordering this table alone would attach names to the wrong looks.
const char* const kStateNames[GUIStyle::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                        "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};

void Leaf(TypeTreeBuilder& builder, const char* name, const char* typeName, FieldMetaFlags metaFlags, int32_t size)
{
    builder.BeginNode(name, typeName, nullptr, metaFlags);
    builder.SetByteSize(size);
    builder.EndNode();
}

// A reference kept as a bare instance id: streamed and described like the
// reference of `typeName` ("PPtr<Texture2D>").
template<class TransferFunction>
void TransferReferenceId(TransferFunction& transfer, int32_t& instanceId, const char* name, const char* typeName)
{
    // Writing and reading pass the id straight through. Remapping stores the produced id only when
    // the transfer writes back, so a pass that merely visits references leaves the style as it
    // was. The remaining case describes the reference's fields for the type tree.
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
        WriteReference(transfer, instanceId);
    else if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        instanceId = ReadReference(transfer);
    else if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        const int32_t produced = RemapReference(transfer, instanceId);
        if (transfer.IsWritingBack())
            instanceId = produced;
    }
    else
    {
        transfer.BeginNode(name, typeName, nullptr, 0);
        DescribeReferenceFields(transfer);
        transfer.EndNode();
    }
}

// A switch kept as the byte it was given (not folded to 0 or 1); a "bool"
// in the type tree.
template<class TransferFunction>
void TransferSwitch(TransferFunction& transfer, uint8_t& value, const char*)
{
    transfer.Transfer(value);
}

// Overload resolution prefers this plain function to the template above when the transfer is a
// TypeTreeBuilder. Without it the tree would describe the field by its uint8_t storage instead of
// as a "bool".
void TransferSwitch(TypeTreeBuilder& builder, uint8_t&, const char* name)
{
    Leaf(builder, name, "bool", 0, 1);
}
} // namespace

template<class TransferFunction>
void GUIStyleState::Transfer(TransferFunction& transfer)
{
    TransferReferenceId(transfer, m_Background, "m_Background", "PPtr<Texture2D>");
    transfer.Transfer(m_TextColor, "m_TextColor");
}

// The order of the calls is the data layout, shared by writer, reader, remapper and type tree.
// Moving, adding or dropping one changes all four together, and data written with the former order
// no longer reads back correctly.
template<class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    // The name has a variable length, so the position has to be brought back to a four-byte
    // boundary before the states.
    transfer.AlignTo4();
    for (int i = 0; i < kStateCount; ++i)
        transfer.Transfer(m_States[i], kStateNames[i]);
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_Margin, "m_Margin");
    transfer.Transfer(m_Padding, "m_Padding");
    transfer.Transfer(m_Overflow, "m_Overflow");
    TransferReferenceId(transfer, m_Font, "m_Font", "PPtr<Font>");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    TransferSwitch(transfer, m_WordWrap, "m_WordWrap");
    TransferSwitch(transfer, m_RichText, "m_RichText");
    // The switches take one byte each and would leave the following field off its four-byte
    // boundary.
    transfer.AlignTo4();
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset");
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    TransferSwitch(transfer, m_StretchWidth, "m_StretchWidth");
    TransferSwitch(transfer, m_StretchHeight, "m_StretchHeight");
    transfer.AlignTo4();
}

// The template bodies are defined in this source file, so each transfer kind needs its
// instantiation here. Using a further kind from another source file without adding it ends in a
// link error.
template void GUIStyleState::Transfer(BinaryWriteTransfer&);
template void GUIStyleState::Transfer(BinaryReadTransfer&);
template void GUIStyleState::Transfer(ReferenceRemapTransfer&);
template void GUIStyleState::Transfer(TypeTreeBuilder&);
template void GUIStyle::Transfer(BinaryWriteTransfer&);
template void GUIStyle::Transfer(BinaryReadTransfer&);
template void GUIStyle::Transfer(ReferenceRemapTransfer&);
template void GUIStyle::Transfer(TypeTreeBuilder&);

// A non-zero id is not enough: an id whose object is gone, or is not a texture, counts as no
// background. SelectState depends on this to skip looks that have nothing to show.
bool GUIStyleState::HasBackground() const
{
    const Object* texture = m_Background != 0 ? ObjectFromInstanceId(m_Background) : nullptr;
    return texture != nullptr && IsClassDerivedFrom(texture->GetClassID(), Texture::kClassID);
}

namespace
{
// Halves go up, for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3. Positions on either side of zero therefore round in the same direction.
float RoundGUI(float value)
{
    return std::floor(value + 0.5F);
}

// The argument order matters for NaN: std::max(0, NaN) keeps its first argument, so an undefined
// factor comes out as 0.
float Clamp01(float value)
{
    return std::min(1.0F, std::max(0.0F, value));
}
} // namespace

// Nothing is clamped, so offsets larger than the rect give a negative size: a width of 10 with 8
// on the left and 8 on the right becomes -6. Code that takes the result has to cope with that.
Rectf GUIStyle::PaddedRect(const Rectf& rect, const RectOffset& offsets)
{
    const float left = static_cast<float>(offsets.m_Left);
    const float right = static_cast<float>(offsets.m_Right);
    const float top = static_cast<float>(offsets.m_Top);
    const float bottom = static_cast<float>(offsets.m_Bottom);
    return Rectf(rect.x + left, rect.y + top, rect.width - left - right, rect.height - top - bottom);
}

// Works in two steps. The first switch shrinks the image to the room it has and adds up the
// content size; the second anchors that block in the padded rect and splits it into image and text
// rects. The image only ever shrinks, and text keeps its measured size even when it overflows. A
// rect whose image or text has no width is left as Placement constructs it.
GUIStyle::Placement GUIStyle::PlaceContent(const Rectf& padded, const Vector2f& imageSize, const Vector2f& textSize,
                                           const Vector2f& contentOffset, int32_t imagePosition, int32_t alignment)
{
    Placement placed;
    const float iw = imageSize.x;
    const float ih = imageSize.y;
    const float tw = textSize.x;
    const float th = textSize.y;
    float fittedWidth = iw;
    float fittedHeight = ih;
    // A side of no size gives an infinite or undefined factor: it is taken
    // as no room (0) before any rounding.
    auto fit = [&](float factor) {
        if (!std::isfinite(factor))
            factor = 0.0F;
        fittedWidth = RoundGUI(iw * factor);
        fittedHeight = RoundGUI(ih * factor);
    };
    switch (imagePosition)
    {
        case kImageLeft:
            // The text takes its width first and the image gets the rest. In a padded rect of 100
            // by 32 with text 60 wide, a 64 by 32 image has 40 units left: the factor is
            // min(40/64, 32/32) = 0.625, and the image becomes 40 by 20.
            if (iw > 0)
                fit(Clamp01(std::min((padded.width - tw) / iw, padded.height / ih)));
            placed.contentWidth = fittedWidth + tw;
            placed.contentHeight = std::max(th, fittedHeight);
            break;
        case kImageAbove:
            if (iw > 0)
                fit(Clamp01(std::min((padded.height - th) / ih, padded.width / iw)));
            placed.contentWidth = std::max(tw, fittedWidth);
            placed.contentHeight = fittedHeight + th;
            break;
        case kImageOnly:
            // This factor has no lower bound. A padded rect of negative size yields a negative
            // width, and the width test in the second switch then leaves imageRect unset.
            if (iw > 0)
                fit(std::min(std::min(padded.width / iw, padded.height / ih), 1.0F));
            placed.contentWidth = fittedWidth;
            placed.contentHeight = fittedHeight;
            break;
        case kTextOnly:
            placed.contentWidth = tw;
            placed.contentHeight = th;
            break;
        default:
            // An unknown image position returns before anchoring, so the content size and both
            // rects stay unset.
            return placed;
    }
    // Anchors outside 0-8 sit at the upper left: their column and row are
    // none of the three.
    const bool knownAnchor = alignment >= 0 && alignment <= 8;
    // The anchors run row by row, three to a row. Alignment 5 gives column 5 % 3 = 2, so h is 1
    // (right), and row 5 / 3 = 1, so v is 0.5 (middle).
    const float h = knownAnchor ? static_cast<float>(alignment % 3) * 0.5F : 0.0F;
    const float v = knownAnchor ? static_cast<float>(alignment / 3) * 0.5F : 0.0F;
    const float cw = placed.contentWidth;
    const float ch = placed.contentHeight;
    // The offset goes in before rounding, so a fractional offset still leaves the block on a whole
    // position. If the content is larger than the rect, the free space is negative and a centred
    // block sticks out on both sides.
    const float bx = RoundGUI(padded.x + h * (padded.width - cw) + contentOffset.x);
    const float by = RoundGUI(padded.y + v * (padded.height - ch) + contentOffset.y);
    switch (imagePosition)
    {
        case kImageLeft:
            if (fittedWidth > 0)
                placed.imageRect = Rectf(bx, by + (ch - fittedHeight) * 0.5F, fittedWidth, fittedHeight);
            // Text starts one unit after the image, or at the block's own edge without one. With
            // bx 10 and an image 40 wide, it starts at 51. Image and text are each centred on the
            // block's height.
            if (tw > 0)
                placed.textRect = Rectf(fittedWidth > 0 ? bx + fittedWidth + 1 : bx, by + (ch - th) * 0.5F, tw, th);
            break;
        case kImageAbove:
            if (fittedWidth > 0)
                placed.imageRect = Rectf(RoundGUI(bx + (cw - fittedWidth) * 0.5F), by, fittedWidth, fittedHeight);
            if (tw > 0)
                placed.textRect = Rectf(RoundGUI(bx + (cw - tw) * 0.5F), by + fittedHeight, tw, th);
            break;
        case kImageOnly:
            if (fittedWidth > 0)
                placed.imageRect = Rectf(RoundGUI(bx + (cw - fittedWidth) * 0.5F), by, fittedWidth, fittedHeight);
            break;
        default:
            if (tw > 0)
                placed.textRect = Rectf(bx, by, tw, th);
            break;
    }
    return placed;
}

// Later checks override earlier ones, so the rank is active, focused, hover, normal. Active counts
// only together with hover: a pressed control the mouse has left falls back to its focused or
// normal look. A look takes part only if it has a live background, so changing just the text
// colour of a hover state has no effect here.
const GUIStyleState& GUIStyle::SelectState(bool guiEnabled, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    // normal, hover, active, focused; the "on" forms four further.
    const int base = on ? 4 : 0;
    const GUIStyleState& normal = m_States[base];
    const GUIStyleState& hover = m_States[base + 1];
    const GUIStyleState& active = m_States[base + 2];
    const GUIStyleState& focused = m_States[base + 3];
    const GUIStyleState* candidate = isHover && hover.HasBackground() ? &hover : nullptr;
    if (hasKeyboardFocus)
    {
        // Focus shows the hover look even when the control is not hovered.
        if (focused.HasBackground())
            candidate = &focused;
        else if (hover.HasBackground())
            candidate = &hover;
    }
    if (isActive && isHover && active.HasBackground())
        candidate = &active;
    // A disabled GUI ends up here whatever the flags say, so it shows only normal looks.
    if (!guiEnabled || candidate == nullptr || !candidate->HasBackground())
    {
        if (on && normal.HasBackground())
            return normal;
        // The off normal look is the last resort and is returned even without a background, so the
        // caller gets a valid reference in every case. An "on" control without an on-normal
        // background therefore also takes the off text colour.
        return m_States[0];
    }
    return *candidate;
}

namespace
{
// Main thread only; instance ids, so that a destroyed font reads as none.
InstanceID s_GUIDefaultFont = 0;
// Kept apart from the default font, so that SetDefaultFont does not disturb the fallback that
// LoadBuiltinDefaultFont remembers.
InstanceID s_GUIBuiltinFont = 0;
// A plain log entry.
constexpr int kGUIStylePlainLogMode = 4;

// The class check is what makes the static_cast valid, since an id alone does not tell what kind
// of object it names.
Font* LiveFont(InstanceID id)
{
    Object* object = id != 0 ? ObjectFromInstanceId(id) : nullptr;
    return object != nullptr && IsClassDerivedFrom(object->GetClassID(), Font::kClassID) ? static_cast<Font*>(object) : nullptr;
}
} // namespace

// Null means the built-in font, not "no default". If that font cannot be found either, the id
// becomes 0 and GetFont moves on to LoadBuiltinDefaultFont.
void GUIStyle::SetDefaultFont(Font* font)
{
    if (font == nullptr)
        font = FindBuiltinDefaultFont();
    s_GUIDefaultFont = font != nullptr ? font->GetInstanceID() : 0;
}

Font* GUIStyle::GetDefaultFont()
{
    return LiveFont(s_GUIDefaultFont);
}

// Searches only while no live built-in font is remembered. A failed search stores 0, so the next
// call searches and logs again, and the caller gets null.
Font* GUIStyle::LoadBuiltinDefaultFont()
{
    if (Font* remembered = LiveFont(s_GUIBuiltinFont))
        return remembered;
    Font* font = FindBuiltinDefaultFont();
    s_GUIBuiltinFont = font != nullptr ? font->GetInstanceID() : 0;
    if (font == nullptr)
        LogMessage("Couldn't load default font or font material!", 0, "", 0, kGUIStylePlainLogMode, 0, 0);
    return font;
}

// Instance ids can be handed out again in a later engine run. LiveFont would then accept whatever
// font has received the old number, so both ids have to be dropped.
void GUIStyle::ForgetDefaultFonts()
{
    s_GUIDefaultFont = 0;
    s_GUIBuiltinFont = 0;
}

// Tries the style's own font, then the default, then the built-in one. The result is null only if
// all three fail, which callers have to allow for.
Font* GUIStyle::GetFont() const
{
    if (Font* own = LiveFont(m_Font))
        return own;
    if (Font* fallback = GetDefaultFont())
        return fallback;
    return LoadBuiltinDefaultFont();
}

float GUIStyle::GetLineHeight() const
{
    const Font* font = GetFont();
    return font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0F;
}

namespace
{
// The data size of the content's image; (0, 0) without a live texture.
Vector2f ImageSize(const GUIContent& content)
{
    Object* object = content.image != 0 ? ObjectFromInstanceId(content.image) : nullptr;
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), Texture::kClassID))
        return Vector2f(0, 0);
    const auto* texture = static_cast<const Texture*>(object);
    return Vector2f(static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight()));
}

constexpr float kGUITabSize = 16.0F;
constexpr int32_t kLineAlignmentFromAnchor = 3;
} // namespace

TextLayout* GUIStyle::RequestTextLayout(const Rectf& padded, const GUIContent& content, Font* font, int32_t alignment,
                                        bool wordWrap, bool richText, PackedColorRGBA color, int32_t fontSize,
                                        int32_t fontStyle, int32_t imagePosition)
{
    float wrapWidth = 0.0F;
    if (wordWrap)
    {
        // An image-only style that wraps has no text to lay out, so callers must handle null.
        // Without word wrap the layout is requested even for such a style.
        if (imagePosition == kImageOnly)
            return nullptr;
        wrapWidth = padded.width;
        const Vector2f image = ImageSize(content);
        if (imagePosition == kImageLeft && image.x > 0.0F)
        {
            // The text width is not known yet, so the image is fitted to the whole padded rect,
            // unlike in PlaceContent. With a padded rect of 200 by 32 and a 64 by 64 image the
            // factor is min(3.125, 0.5) = 0.5; the image takes 32 and the text wraps at 168.
            float fit = std::min(padded.width / image.x, padded.height / image.y);
            fit = std::isfinite(fit) ? Clamp01(fit) : 0.0F;
            wrapWidth -= RoundGUI(image.x * fit);
        }
    }
    return TextLayoutCache::Get(content.text, font, alignment, kLineAlignmentFromAnchor, richText, true, color, fontSize,
                                wrapWidth, kGUITabSize, 1.0F, fontStyle);
}

// Uses the off normal look whatever state the control is in, tinted by the GUI's colours and at
// half alpha while the GUI is disabled. Without a GUI state the plain text colour serves, so
// measuring does not depend on one.
PackedColorRGBA GUIStyle::MeasuringColor() const
{
    const GUIState* state = GetGUIStatePtr();
    ColorRGBA color = m_States[0].m_TextColor;
    if (state != nullptr)
    {
        color = state->color * state->contentColor * color;
        if (state->enabled == 0)
            color.a *= 0.5F;
    }
    return PackColor(color);
}

// Expects the outer rect, because the padding is taken off here. Passing an already padded rect
// would subtract it twice and wrap the text too early.
TextLayout* GUIStyle::LayoutForStyle(const Rectf& rect, const GUIContent& content) const
{
    return RequestTextLayout(PaddedRect(rect, m_Padding), content, GetFont(), m_Alignment, m_WordWrap != 0, m_RichText != 0,
                             MeasuringColor(), m_FontSize, m_FontStyle, m_ImagePosition);
}

// A fixed side of 0 means "not fixed". With both sides fixed the content is never looked at.
Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    if (m_FixedWidth != 0.0F && m_FixedHeight != 0.0F)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f text(0, 0);
    if (content.text.Length() > 0 && m_ImagePosition != kImageOnly)
    {
        if (const TextLayout* layout = LayoutForStyle(Rectf(0, 0, 0, 0), content))
            text = Vector2f(layout->GetTextRect().width, layout->GetTextRect().height);
    }
    const Vector2f image = m_ImagePosition != kTextOnly ? ImageSize(content) : Vector2f(0, 0);
    Vector2f size(0, 0);
    switch (m_ImagePosition)
    {
        case kImageLeft: size = Vector2f(text.x + image.x, std::max(text.y, image.y)); break;
        case kImageAbove: size = Vector2f(std::max(text.x, image.x), text.y + image.y); break;
        case kImageOnly: size = image; break;
        case kTextOnly: size = text; break;
        default: break;
    }
    // Content with neither text nor image still gets the height of one line, so an empty control
    // does not shrink to its padding.
    if (m_ImagePosition != kImageOnly && content.text.Length() == 0 && ImageSize(content).x == 0.0F)
        size.y = GetLineHeight();
    // Padding is added only to sides that are not fixed. Text of 40 by 14 with 4 units of padding
    // all round and a fixed width of 100 gives 100 by 22.
    const float width = m_FixedWidth != 0.0F ? m_FixedWidth : size.x + static_cast<float>(m_Padding.Horizontal());
    const float height = m_FixedHeight != 0.0F ? m_FixedHeight : size.y + static_cast<float>(m_Padding.Vertical());
    return Vector2f(width, height);
}

// A fixed height is returned as it stands, with no padding added. The given width is the outer
// one.
float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0F)
        return m_FixedHeight;
    const float imageHeight = ImageSize(content).y;
    // The height of 1000 does not limit the text. It enters only the image fit in
    // RequestTextLayout, where such a large value normally leaves the width to decide how far the
    // image shrinks.
    const TextLayout* layout = LayoutForStyle(Rectf(0, 0, width, 1000), content);
    const float textHeight = layout != nullptr ? layout->GetTextRect().height : 0.0F;
    float height = 0.0F;
    switch (m_ImagePosition)
    {
        case kImageLeft: height = std::max(imageHeight, textHeight); break;
        case kImageAbove: height = imageHeight + textHeight; break;
        case kImageOnly: height = imageHeight; break;
        case kTextOnly: height = textHeight; break;
        default: break;
    }
    return height + static_cast<float>(m_Padding.Vertical());
}

void GUIStyle::CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const
{
    if (m_FixedWidth != 0.0F)
    {
        minWidth = maxWidth = m_FixedWidth;
        return;
    }
    // The style's size and style only with a font of its own.
    const bool ownFont = LiveFont(m_Font) != nullptr;
    // Laid out with wrap width 0, since the maximum has to be the width of the unwrapped text. The
    // fixed white keeps the GUI state's colours out of the request.
    const TextLayout* layout =
        TextLayoutCache::Get(content.text, GetFont(), m_Alignment, kLineAlignmentFromAnchor, m_RichText != 0, true,
                             PackedColorRGBA(255, 255, 255, 255), ownFont ? m_FontSize : 0, 0.0F, kGUITabSize, 1.0F,
                             ownFont ? m_FontStyle : 0);
    const float width = layout != nullptr ? layout->GetTextRect().width : 0.0F;
    maxWidth = width;
    // A wrapping style may be squeezed to 32 units but never needs more than its text: text 120
    // wide gives 32 and 120, text 20 wide gives 20 and 20.
    minWidth = m_WordWrap != 0 ? std::min(width, 32.0F) : width;
    const float imageWidth = ImageSize(content).x;
    if (imageWidth > 0.0F)
    {
        switch (m_ImagePosition)
        {
            case kImageOnly: minWidth = maxWidth = imageWidth; break;
            case kImageAbove:
                minWidth = std::max(minWidth, imageWidth);
                maxWidth = std::max(maxWidth, imageWidth);
                break;
            case kImageLeft:
                minWidth += imageWidth;
                maxWidth += imageWidth;
                break;
            default: break;
        }
    }
    // Padding comes last, after the image has been counted. Continuing with 32 and 120, an image
    // 16 wide at the left makes 48 and 136, and 8 units of horizontal padding make 56 and 144.
    const float padding = static_cast<float>(m_Padding.Horizontal());
    minWidth += padding;
    maxWidth += padding;
}

// The layout and the cursor lookup must use the same rect and padding, or the cursor would be
// placed against lines wrapped at another width.
Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index) const
{
    const TextLayout* layout = LayoutForStyle(rect, content);
    if (layout == nullptr)
        return Vector2f(0, 0);
    // The layout request does not include the content offset, so it is added to the finished
    // position.
    return layout->GetCursorPosition(PaddedRect(rect, m_Padding), index) + m_ContentOffset;
}
