/*
 * Mirrors a component's colour, size, layer and position into one entry of the scene's halo
 * manager. The entry is made when the component joins the update lists and deleted when it leaves.
 * In between, m_Handle names it, and the transform message, the setters and a later awake push the
 * values again through PushToManager.
 */
#include "Runtime/Camera/Halo.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

void Halo::RegisterClass()
{
    RegisterObjectClass<Halo>(&ProduceObject<Halo>, false);
}

void Halo::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void Halo::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, MessageIdentifier::kIntParameter);
}

void Halo::OnTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Halo*>(receiver)->PushToManager();
}

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_Size, "m_Size", 2048);
}
ORVEL_INSTANTIATE_TRANSFER(Halo);

void Halo::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Color = PackedColorRGBA(128, 128, 128, 255);
    m_Size = 5.0F;
}

void Halo::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & kAwakeLoadedFromFile) == 0 && m_Handle != 0)
        PushToManager();
    GetHaloMaterial();
}

// Handles start at 1, so 0 can stand for no entry; without a manager the handle stays 0 and the
// push returns early.
void Halo::JoinUpdateLists()
{
    HaloManager* manager = GetHaloManager();
    m_Handle = manager != nullptr ? manager->AddHalo() : 0;
    PushToManager();
}

void Halo::LeaveUpdateLists()
{
    if (m_Handle != 0)
    {
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(m_Handle);
    }
    // Cleared even when the manager has already gone, so later pushes do nothing and a second
    // leave deletes nothing.
    m_Handle = 0;
}

void Halo::PushToManager()
{
    const GameObject* gameObject = GetGameObjectPtr();
    HaloManager* manager = GetHaloManager();
    // Setters and the transform message may come while the halo is disabled and has no entry.
    if (m_Handle == 0 || gameObject == nullptr || manager == nullptr)
        return;
    const Transform* transform = gameObject->GetTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    manager->UpdateHalo(m_Handle, m_Color, gameObject->GetLayerMask(), position, m_Size);
}
