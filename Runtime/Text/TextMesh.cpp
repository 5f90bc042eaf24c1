#include "Runtime/Text/TextMesh.h"
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternal.h"
#include "Runtime/Text/TextLayoutCache.h"

namespace
{
// Main thread only.
InstanceID s_TextMeshDefaultFont = 0;

constexpr const char* kTextMeshPlacementError =
    "TextMesh character size, font pixel scale or offset is not a finite number; the text is not drawn.";
constexpr const char* kTextMeshOutOfRangeError =
    "TextMesh character size or font pixel scale carries the text past the float range; the text is not drawn.";

// Whether every vertex of the layout's mesh, scaled by `scale` (y flipped)
// and moved by `translation`, stays within the float range.
bool PlacedVerticesFinite(const Mesh& layoutMesh, const Vector3f& translation, float scale)
{
    const VertexData& data = layoutMesh.GetVertexData();
    StridedPointer<Vector3f> positions = data.ChannelPointer<Vector3f>(kShaderChannelVertex);
    if (data.GetDataPtr() == nullptr || !positions)
        return true;
    const uint32_t count = data.GetVertexCount();
    for (uint32_t v = 0; v < count; ++v)
    {
        const Vector3f& p = positions[v];
        if (!std::isfinite(translation.x + p.x * scale) || !std::isfinite(translation.y - p.y * scale))
            return false;
    }
    return true;
}

void RefreshTextMesh(Object& object)
{
    static_cast<TextMesh&>(object).ApplyToMesh();
}
} // namespace

TextMesh::TextMesh(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

TextMesh::~TextMesh()
{
    if (Mesh* mesh = GetExistingMesh())
        DestroyObjectImmediate(mesh);
}

void TextMesh::RegisterClass()
{
    RegisterObjectClass<TextMesh>(&ProduceObject<TextMesh>, false);
}

void TextMesh::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void TextMesh::InitializeClass()
{
    RegisterMessageHandler(
        kClassID, kOnDidAddComponent,
        [](Object* receiver, int, MessageData&) { static_cast<TextMesh*>(receiver)->AssignMeshToRenderer(); },
        MessageIdentifier::kNoParameter);
    // Dynamic fonts that rebuilt their texture rebuild every text mesh.
    SetTextMeshRefresher(&RefreshTextMesh);
}

void TextMesh::ResetToDefaults()
{
    Component::ResetToDefaults();
    m_OffsetZ = 0.0F;
    m_Anchor = 0;
    m_Alignment = 0;
    m_CharacterSize = 1.0F;
    m_LineSpacing = 1.0F;
    m_TabSize = 4.0F;
}

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.AlignTo4();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.AlignTo4();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}
ORVEL_INSTANTIATE_TRANSFER(TextMesh);

void TextMesh::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Component::CheckConsistency();
    // A handler of the base's repair message may have destroyed this text mesh.
    if (!life.IsAlive())
        return;
    // Each stops at a handler of its error that destroyed this text mesh.
    (void)(ReplaceNonFiniteSetting(m_OffsetZ, 0.0F, "m_OffsetZ", *this) &&
           ReplaceNonFiniteSetting(m_CharacterSize, 1.0F, "m_CharacterSize", *this) &&
           ReplaceNonFiniteSetting(m_LineSpacing, 1.0F, "m_LineSpacing", *this) &&
           ReplaceNonFiniteSetting(m_TabSize, 4.0F, "m_TabSize", *this));
}

void TextMesh::AwakeAfterLoad(AwakeMode mode)
{
    Component::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    AssignMeshToRenderer();
    ApplyToMesh();
}

Mesh* TextMesh::GetExistingMesh() const
{
    return m_Mesh.GetInstanceID() != 0 ? m_Mesh.Get() : nullptr;
}

Mesh* TextMesh::GetMesh()
{
    if (Mesh* mesh = GetExistingMesh())
        return mesh;
    auto* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(kAwakeInstantiated);
    mesh->SetHideFlags(kTextMeshHideFlags);
    m_Mesh = PPtr<Mesh>(mesh);
    return mesh;
}

Font* TextMesh::GetFont()
{
    if (Font* font = m_Font.Get())
        return font;
    return BuiltinDefaultFontCachedIn(s_TextMeshDefaultFont);
}

void TextMesh::AssignMeshToRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentExactClass(MeshRenderer::kClassID));
    if (renderer == nullptr)
        return;
    if (Mesh* mesh = GetMesh())
        renderer->SetSharedMesh(mesh->GetInstanceID());
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    if (mesh == nullptr || font == nullptr)
        return;
    const ObjectLifeCheck selfLife(*this), meshLife(*mesh), fontLife(*font);
    UTF16String text;
    text.FromUtf8(m_Text.c_str());
    TextLayout* layout = TextLayoutCache::Get(text, font, m_Anchor, m_Alignment, m_RichText, false, m_Color, m_FontSize,
                                              0.0F, m_TabSize, m_LineSpacing, m_FontStyle);
    text.Release();
    // A rebuilt font texture raises a script event, which may destroy this text mesh, its mesh or the font.
    if (!selfLife.IsAlive() || !meshLife.IsAlive() || !fontLife.IsAlive())
        return;
    if (layout == nullptr || layout->GetMesh() == nullptr)
        return;

    const float width = layout->GetTextRect().width;
    const float height = layout->GetTextRect().height;
    const Vector2f offset = layout->GetOffsetInRect(Rectf(0.0F, 0.0F, -width, 2.0F * height));
    // The builder shifted centred and right-aligned lines left: undo that so
    // that the block's left edge lands on the anchor's x.
    float x = offset.x;
    if (m_Alignment == 1)
        x += width * 0.5F;
    else if (m_Alignment == 2)
        x += width;
    const float scale = font->GetPixelScale() * m_CharacterSize;
    const Vector3f translation(x * scale, offset.y * scale, m_OffsetZ);
    if (!std::isfinite(scale) || !std::isfinite(translation.x) || !std::isfinite(translation.y) ||
        !std::isfinite(translation.z))
    {
        // NaN positions would poison the renderer's bounds and every sort by distance: draw nothing instead.
        mesh->Clear(true);
        mesh->SetBounds(AABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F)));
        // Finite settings whose product overflowed are said as such.
        const bool settingsFinite = std::isfinite(font->GetPixelScale()) && std::isfinite(m_CharacterSize) &&
                                    std::isfinite(x) && std::isfinite(offset.y) && std::isfinite(m_OffsetZ);
        // Told last: a script log handler may destroy this text mesh and its mesh.
        ErrorStringObject(settingsFinite ? kTextMeshOutOfRangeError : kTextMeshPlacementError, GetInstanceID());
        return;
    }
    Matrix4x4f matrix;
    matrix.MakeTranslation(translation);
    matrix.PostScale(Vector3f(scale, -scale, scale));
    // A finite character size past any text (3e38) still carries the
    // vertices past the float range: the same as a size that is no number.
    if (!PlacedVerticesFinite(*layout->GetMesh(), translation, scale))
    {
        mesh->Clear(true);
        mesh->SetBounds(AABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F)));
        ErrorStringObject(kTextMeshOutOfRangeError, GetInstanceID());
        return;
    }
    mesh->CopyTransformed(*layout->GetMesh(), matrix);
    mesh->SetBounds(TransformAABBByMatrix(mesh->GetBounds(), matrix));

    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentExactClass(MeshRenderer::kClassID)))
        renderer->SetSharedMesh(mesh->GetInstanceID());
}
