/*
 * Lays a string out with a font, then either draws it over a camera's picture or works out the
 * screen rectangle it covers. DrawElement and ComputeScreenRect follow the same path:
 * GetFontAndMaterial settles the font, Layout fetches the cached layout with its size and origin,
 * and the transform's position places it. The two place the text with matching formulas, so a
 * change to one needs the same change in the other, or hits drift away from the picture. Fetching
 * a layout can destroy objects, so both test afterwards that what they go on using is alive. The
 * default font's id is shared between texts.
 */
#include "Runtime/Text/GUIText.h"
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternal.h"
#include "Runtime/Text/TextLayoutCache.h"
#include "Runtime/Text/UTF16String.h"

namespace
{
// Kept out of the inspector.
constexpr FieldMetaFlags kGUITextHiddenField = 0x800;
// A plain log entry.
constexpr int kGUITextPlainLogMode = 4;
// Main thread only.
InstanceID s_GUITextDefaultFont = 0;

void LogPlain(const char* message)
{
    LogMessage(message, 0, "", 0, kGUITextPlainLogMode, 0, 0);
}

// A later engine run of the process hands the kept id to other objects: the
// default font is looked up afresh in every run.
void ForgetGUITextDefaultFont()
{
    s_GUITextDefaultFont = 0;
}
} // namespace

void GUIText::RegisterClass()
{
    RegisterObjectClass<GUIText>(&ProduceObject<GUIText>, false);
}

void GUIText::RegisterClassCallbacks()
{
    // The last slot is the class clean-up. No set-up is needed, because the default font is looked
    // up on first need.
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, &ForgetGUITextDefaultFont);
}

void GUIText::ResetToDefaults()
{
    GUIElement::ResetToDefaults();
    // The string, font, material, colour, size, style and rich text flag are not touched here and
    // keep what they hold.
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0F;
    m_TabSize = 4.0F;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0, 0);
}

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of these calls is the order of the saved fields, not that of the members: the
    // anchor goes before the alignment. Moving, adding or dropping a call changes the stored
    // layout.
    transfer.Transfer(m_Text, "m_Text", kGUITextHiddenField);
    // The string's length varies, so the stream is brought back to a multiple of four here. The
    // two 16-bit values that follow take four bytes together, which leaves the offset aligned as
    // well.
    transfer.AlignTo4();
    transfer.Transfer(m_Anchor, "m_Anchor", kGUITextHiddenField);
    transfer.Transfer(m_Alignment, "m_Alignment", kGUITextHiddenField);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}
ORVEL_INSTANTIATE_TRANSFER(GUIText);

void GUIText::CheckConsistency()
{
    // Taken before the base runs, while this text surely exists; afterwards it would be too late
    // to touch a member to find out.
    const ObjectLifeCheck life(*this);
    GUIElement::CheckConsistency();
    // A handler of the base's repair message may have destroyed this text.
    if (!life.IsAlive())
        return;
    // Each stops at a handler of its error that destroyed this text.
    (void)(ReplaceNonFiniteSetting(m_PixelOffset.x, 0.0F, "m_PixelOffset.x", *this) &&
           ReplaceNonFiniteSetting(m_PixelOffset.y, 0.0F, "m_PixelOffset.y", *this) &&
           ReplaceNonFiniteSetting(m_LineSpacing, 1.0F, "m_LineSpacing", *this) &&
           ReplaceNonFiniteSetting(m_TabSize, 4.0F, "m_TabSize", *this));
}

// The default only fills what is still missing: a text with its own material but no font keeps
// that material and gets the default font.
void GUIText::GetFontAndMaterial(Font*& font, Material*& material)
{
    font = m_Font.Get();
    material = m_Material.Get();
    if (font != nullptr && material == nullptr)
        material = font->GetMaterial().Get();
    if (font != nullptr && material != nullptr)
        return;
    // The kept id spares the search for the built-in font; an id that yields no font leads to a
    // new search.
    Font* fallback = s_GUITextDefaultFont != 0 ? PPtr<Font>(s_GUITextDefaultFont).Get() : nullptr;
    if (fallback == nullptr)
    {
        fallback = FindBuiltinDefaultFont();
        if (fallback == nullptr)
        {
            s_GUITextDefaultFont = 0;
            LogPlain("Couldn't load default font!");
            // Both become null even if the text has its own font and lacked only a material, so
            // callers must test the results.
            font = nullptr;
            material = nullptr;
            return;
        }
        s_GUITextDefaultFont = fallback->GetInstanceID();
        if (fallback->GetMaterial().Get() == nullptr)
        {
            LogPlain("Couldn't load default font material!");
            font = nullptr;
            material = nullptr;
            return;
        }
    }
    if (font == nullptr)
        font = fallback;
    if (material == nullptr)
        material = fallback->GetMaterial().Get();
}

// The outputs are written only when a layout is returned. Callers use the layout at once and
// release nothing.
TextLayout* GUIText::Layout(Font& font, float& w, float& h, Vector2f& origin)
{
    if (m_Text.empty())
        return nullptr;
    UTF16String text;
    text.FromUtf8(m_Text.c_str());
    TextLayout* layout = TextLayoutCache::Get(text, &font, m_Anchor, m_Alignment, m_RichText, m_PixelCorrect, m_Color, m_FontSize,
                                              0.0F, m_TabSize, m_LineSpacing, m_FontStyle);
    if (layout == nullptr)
        return nullptr;
    w = layout->GetTextRect().width;
    h = layout->GetTextRect().height;
    // Follows from the layout and its size alone; the callers add the place on the screen.
    origin = layout->GetOffsetInRect(Rectf(0, 0, -w, 2 * h));
    return layout;
}

Vector2f GUIText::UnitScale(const Font& font) const
{
    const Transform* transform = GetGameObject().GetTransform();
    const Vector3f lossy = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
    const float k = font.GetPixelScale();
    // The minus turns the layout's downward y into the viewport's upward y. With a lossy scale of
    // 1 and a pixel scale of 1 this gives (0.05, -0.05), so a layout 4 units wide covers 0.2 of
    // the width.
    return Vector2f(lossy.x * k * 0.05F, lossy.y * k * -0.05F);
}

void GUIText::DrawElement(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return;
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    GfxDevice* device = GetActiveGfxDevice();
    if (font == nullptr || material == nullptr || device == nullptr)
        return;
    float w = 0, h = 0;
    Vector2f origin;
    const ObjectLifeCheck selfLife(*this), fontLife(*font), materialLife(*material);
    TextLayout* layout = Layout(*font, w, h, origin);
    // A rebuilt font texture raises a script event, which may destroy this text, its font or its material.
    if (!selfLife.IsAlive() || !fontLife.IsAlive() || !materialLife.IsAlive())
        return;
    if (layout == nullptr || layout->GetMesh() == nullptr || layout->GetMesh()->GetVertexCount() == 0)
        return;
    DeviceMatricesScope matrices(*device);
    // Centred text moves by half its width, right-aligned text by all of it. A width of 25 gives
    // 13 when pixel-correct, as floor(12.5 + 0.5), and 12.5 otherwise.
    if (m_Alignment == 1)
        origin.x += m_PixelCorrect ? std::floor(w * 0.5F + 0.5F) : w * 0.5F;
    else if (m_Alignment == 2)
        origin.x += w;
    const Transform* transform = GetGameObject().GetTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        SetPixelOrthoProjection(Rectf(0, 0, cameraRect.width, cameraRect.height), *device, true, false);
        // Only the anchor point is rounded: a width of 800, a position of 0.5 and an offset of 0.6
        // give floor(401.1) = 401.
        const float x = std::floor(cameraRect.width * position.x + m_PixelOffset.x + 0.5F);
        const float y = std::floor(cameraRect.height * position.y + m_PixelOffset.y + 0.5F);
        // Read from right to left: a vertex is shifted by the origin, flipped in y, then moved to
        // the rounded point, so its y ends at y + origin.y - vertex y.
        view.MakeTranslation(Vector3f(x, y, 0)).PostScale(Vector3f(1, -1, 1)).PostTranslate(Vector3f(origin.x, -origin.y, 0));
    }
    else
    {
        Matrix4x4f projection;
        projection.MakeOrthographic(0, 1, 0, 1, -1, 100);
        device->SetProjectionMatrix(projection);
        // The projection spans 0 to 1 here, so sizes are fractions of the picture, and the pixel
        // offset plays no part.
        const Vector2f s = UnitScale(*font);
        view.MakeTranslation(Vector3f(position.x + origin.x * s.x, position.y - origin.y * s.y, 0)).PostScale(Vector3f(s.x, s.y, 1));
    }
    device->SetViewMatrix(view);
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        if (const ChannelAssigns* channels = material->SetPass(pass, 0))
            layout->DrawImmediate(*channels);
    }
}

// The camera's rectangle goes unused: the hit test gives its point in pixels of the registry's
// window, so the text is measured in that window too.
Rectf GUIText::ComputeScreenRect(const Rectf&)
{
    if (m_Text.empty())
        return Rectf(0, 0, 0, 0);
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    float w = 0, h = 0;
    Vector2f origin;
    if (font == nullptr)
        return Rectf(0, 0, 0, 0);
    const ObjectLifeCheck selfLife(*this), fontLife(*font);
    const TextLayout* layout = Layout(*font, w, h, origin);
    // As when drawing: the font texture's rebuild event may destroy this text or its font.
    if (!selfLife.IsAlive() || !fontLife.IsAlive())
        return Rectf(0, 0, 0, 0);
    if (layout == nullptr)
        return Rectf(0, 0, 0, 0);
    const CameraRegistry* registry = GetCameraRegistryPtr();
    const Rectf window = registry != nullptr ? registry->GetWindowRect() : Rectf(0, 0, 0, 0);
    const Transform* transform = GetGameObject().GetTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    Rectf rect;
    if (m_PixelCorrect)
        rect = Rectf(std::floor(window.width * position.x + m_PixelOffset.x + 0.5F) + origin.x,
                     std::floor(window.height * position.y + m_PixelOffset.y + 0.5F) + origin.y, w, -h);
    else
    {
        const Vector2f s = UnitScale(*font);
        rect = Rectf((position.x + origin.x * s.x) * window.width, (position.y - origin.y * s.y) * window.height,
                     w * s.x * window.width, h * s.y * window.height);
    }
    // Text hangs down from its origin, so the height usually comes out negative. With y = 300 and
    // h = 20 the rectangle turns from (300, -20) into (280, 20), the same area counted from its
    // lower edge.
    if (rect.height < 0.0F)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}
