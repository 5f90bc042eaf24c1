#include "Runtime/Text/GUITexture.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Kept out of the inspector.
constexpr FieldMetaFlags kGUITextureHiddenField = 0x800;
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(GUITexture, &ProduceObject<GUITexture>, false)

void GUITexture::ResetToDefaults()
{
    GUIElement::ResetToDefaults();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_Color = ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F);
    m_PixelInset = Rectf(0, 0, 0, 0);
}

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kGUITextureHiddenField);
    transfer.Transfer(m_Color, "m_Color", kGUITextureHiddenField);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
ORVEL_INSTANTIATE_TRANSFER(GUITexture);

void GUITexture::DrawElement(const Rectf&)
{
    // Drawn once the GUI texture shader is among the built-in resources.
}

Rectf GUITexture::ComputeScreenRect(const Rectf& cameraRect)
{
    const Transform* transform = GetGameObject().GetTransform();
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
    const Rectf& inset = m_PixelInset;
    const float x = inset.x + cameraRect.width * (p.x - s.x * 0.5F);
    const float y = inset.y + cameraRect.height * (p.y - s.y * 0.5F);
    const float width = cameraRect.width * (p.x + s.x * 0.5F) + inset.x + inset.width - x;
    const float height = cameraRect.height * (p.y + s.y * 0.5F) + inset.y + inset.height - y;
    return Rectf(x, y, width, height);
}
