/*
 * Mirrors a flare component into a slot of the flare manager. JoinUpdateLists takes the slot,
 * LeaveUpdateLists gives it back, and in between each change of a setting or of the transform
 * sends the full set of values through PushToManager. m_Slot is the switch for all of this: at -1
 * a push does nothing, so settings can be changed at any time.
 */
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LightingSerialize.h"

namespace
{
constexpr FieldMetaFlags kLensFlareFieldFlags = 2048;
} // namespace

void LensFlare::RegisterClass()
{
    RegisterObjectClass<LensFlare>(&ProduceObject<LensFlare>, false);
}

void LensFlare::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void LensFlare::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, MessageIdentifier::kIntParameter);
}

void LensFlare::OnTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<LensFlare*>(receiver)->PushToManager();
}

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", kLensFlareFieldFlags);
    transfer.Transfer(m_Color, "m_Color", kLensFlareFieldFlags);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    TransferBitField(transfer, m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
}
ORVEL_INSTANTIATE_TRANSFER(LensFlare);

void LensFlare::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Flare = PPtr<Flare>();
    m_Color = ColorRGBA(1.0F, 1.0F, 1.0F, 0.0F);
    m_Brightness = 1.0F;
    m_FadeSpeed = 3.0F;
    m_IgnoreLayers = 6;
    m_Directional = false;
}

void LensFlare::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // A load from file sends nothing here; JoinUpdateLists pushes the loaded values when it takes
    // the slot.
    if ((mode & kAwakeLoadedFromFile) == 0 && m_Slot != -1)
        PushToManager();
}

// Takes a new slot without looking at the old one, so calls must alternate with LeaveUpdateLists.
void LensFlare::JoinUpdateLists()
{
    m_Slot = FlareManager::Get().AddFlare();
    PushToManager();
}

void LensFlare::LeaveUpdateLists()
{
    if (m_Slot != -1)
        FlareManager::Get().DeleteFlare(m_Slot);
    // Later pushes see -1 and stop, so they cannot write to a slot that was given back.
    m_Slot = -1;
}

void LensFlare::PushToManager()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (m_Slot == -1 || gameObject == nullptr)
        return;
    const Transform* transform = gameObject->GetTransform();
    Vector3f position(0, 0, 0);
    // The same argument carries a world position or, for a directional flare, the forward axis;
    // the m_Directional flag passed along tells which.
    if (transform != nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0.0F, 0.0F, 1.0F)) : transform->GetPosition();
    FlareManager::Get().UpdateFlare(m_Slot, m_Flare.GetInstanceID(), position, m_Directional, m_Color,
                                    gameObject->GetLayerMask(), m_IgnoreLayers, m_Brightness, m_FadeSpeed);
}

Flare* LensFlare::GetFlare() const
{
    return m_Flare.Get();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = flare;
    PushToManager();
}
