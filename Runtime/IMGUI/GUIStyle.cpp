#include "Runtime/IMGUI/GUIStyle.h"
#include <algorithm>
#include <cmath>
#include <type_traits>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Serialize/ReferenceTransfer.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"

namespace
{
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

template<class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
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

template void GUIStyleState::Transfer(BinaryWriteTransfer&);
template void GUIStyleState::Transfer(BinaryReadTransfer&);
template void GUIStyleState::Transfer(ReferenceRemapTransfer&);
template void GUIStyleState::Transfer(TypeTreeBuilder&);
template void GUIStyle::Transfer(BinaryWriteTransfer&);
template void GUIStyle::Transfer(BinaryReadTransfer&);
template void GUIStyle::Transfer(ReferenceRemapTransfer&);
template void GUIStyle::Transfer(TypeTreeBuilder&);

bool GUIStyleState::HasBackground() const
{
    const Object* texture = m_Background != 0 ? ObjectFromInstanceId(m_Background) : nullptr;
    return texture != nullptr && IsClassDerivedFrom(texture->GetClassID(), Texture::kClassID);
}

namespace
{
float RoundGUI(float value)
{
    return std::floor(value + 0.5F);
}

float Clamp01(float value)
{
    return std::min(1.0F, std::max(0.0F, value));
}
} // namespace

Rectf GUIStyle::PaddedRect(const Rectf& rect, const RectOffset& offsets)
{
    const float left = static_cast<float>(offsets.m_Left);
    const float right = static_cast<float>(offsets.m_Right);
    const float top = static_cast<float>(offsets.m_Top);
    const float bottom = static_cast<float>(offsets.m_Bottom);
    return Rectf(rect.x + left, rect.y + top, rect.width - left - right, rect.height - top - bottom);
}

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
            return placed;
    }
    const float h = static_cast<float>(alignment % 3) * 0.5F;
    const float v = static_cast<float>(alignment / 3) * 0.5F;
    const float cw = placed.contentWidth;
    const float ch = placed.contentHeight;
    const float bx = RoundGUI(padded.x + h * (padded.width - cw) + contentOffset.x);
    const float by = RoundGUI(padded.y + v * (padded.height - ch) + contentOffset.y);
    switch (imagePosition)
    {
        case kImageLeft:
            if (fittedWidth > 0)
                placed.imageRect = Rectf(bx, by + (ch - fittedHeight) * 0.5F, fittedWidth, fittedHeight);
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
    if (!guiEnabled || candidate == nullptr || !candidate->HasBackground())
    {
        if (on && normal.HasBackground())
            return normal;
        return m_States[0];
    }
    return *candidate;
}

namespace
{
// Main thread only; instance ids, so that a destroyed font reads as none.
InstanceID s_GUIDefaultFont = 0;
InstanceID s_GUIBuiltinFont = 0;
// A plain log entry.
constexpr int kGUIStylePlainLogMode = 4;

Font* LiveFont(InstanceID id)
{
    Object* object = id != 0 ? ObjectFromInstanceId(id) : nullptr;
    return object != nullptr && IsClassDerivedFrom(object->GetClassID(), Font::kClassID) ? static_cast<Font*>(object) : nullptr;
}
} // namespace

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

void GUIStyle::ForgetDefaultFonts()
{
    s_GUIDefaultFont = 0;
    s_GUIBuiltinFont = 0;
}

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
