#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Behaviour is abstract: its factory makes nothing.
Object* ProduceNoBehaviour(MemoryLabel, ObjectCreationMode)
{
    return nullptr;
}

// m_Enabled is one byte in the stream; its type-tree node carries these flags.
constexpr FieldMetaFlags kEnabledMetaFlags = 0x101;

// The switch as a "UInt8" field. Any non-zero byte reads as enabled, never
// as a bool holding neither value; a byte the data lacks leaves it as it was.
template<class TransferFunction>
void TransferEnabledByte(TransferFunction& transfer, bool& enabled)
{
    if constexpr (TransferFunction::kIsWriting)
        transfer.WriteValue(static_cast<uint8_t>(enabled ? 1 : 0));
    else if constexpr (TransferFunction::kIsReading)
    {
        uint8_t byte = enabled ? 1 : 0;
        transfer.ReadValue(byte);
        enabled = byte != 0;
    }
    else if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginNode("m_Enabled", "UInt8", &enabled, kEnabledMetaFlags);
        transfer.SetByteSize(1);
        transfer.EndNode();
    }
}

bool IsGameObjectActiveInHierarchy(GameObject* gameObject)
{
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
} // namespace

Behaviour::Behaviour(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_Enabled(true), m_InUpdateLists(false)
{
}

Behaviour::~Behaviour()
{
    // A pass may hold a copy of this behaviour's call.
    NoteBehaviourListsChanged();
}

void Behaviour::UpdateBehaviourManagerMembership(bool activeInHierarchy)
{
    const bool shouldBeInLists = m_Enabled && activeInHierarchy;
    if (shouldBeInLists == m_InUpdateLists)
        return;
    // The flag changes first, so a join or leave that re-enters sees it.
    m_InUpdateLists = shouldBeInLists;
    NoteBehaviourListsChanged();
    if (shouldBeInLists)
        JoinUpdateLists();
    else
        LeaveUpdateLists();
}

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    UpdateBehaviourManagerMembership(IsGameObjectActiveInHierarchy(GetGameObjectPtr()));
}

bool Behaviour::IsActiveAndEnabled() const
{
    return m_Enabled && IsGameObjectActiveInHierarchy(GetGameObjectPtr());
}

void Behaviour::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    UpdateBehaviourManagerMembership(IsGameObjectActiveInHierarchy(GetGameObjectPtr()));
}

void Behaviour::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    if (!m_InUpdateLists)
        return;
    m_InUpdateLists = false;
    NoteBehaviourListsChanged();
    LeaveUpdateLists();
}

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferEnabledByte(transfer, m_Enabled);
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(Behaviour);

void Behaviour::RegisterClass()
{
    RegisterObjectClass<Behaviour>(&ProduceNoBehaviour, true);
}

void Behaviour::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &CreateBehaviourManagers, nullptr, &DestroyBehaviourManagers);
}
