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

bool IsGameObjectActiveInHierarchy(GameObject* gameObject)
{
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
} // namespace

Behaviour::Behaviour(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_Enabled(true), m_InUpdateLists(false)
{
}

Behaviour::~Behaviour() = default;

void Behaviour::UpdateBehaviourManagerMembership(bool activeInHierarchy)
{
    const bool shouldBeInLists = m_Enabled && activeInHierarchy;
    if (shouldBeInLists == m_InUpdateLists)
        return;
    // The flag changes first, so a join or leave that re-enters sees it.
    m_InUpdateLists = shouldBeInLists;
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
    LeaveUpdateLists();
}

void Behaviour::TransferWrite(BinaryWriteTransfer& transfer)
{
    Super::TransferWrite(transfer);
    transfer.WriteValue(static_cast<uint8_t>(m_Enabled ? 1 : 0));
    transfer.AlignTo4();
}

void Behaviour::TransferRead(BinaryReadTransfer& transfer)
{
    Super::TransferRead(transfer);
    // Any non-zero byte reads as enabled, never as a bool holding neither value.
    uint8_t enabled = m_Enabled ? 1 : 0;
    transfer.ReadValue(enabled);
    m_Enabled = enabled != 0;
    transfer.AlignTo4();
}

void Behaviour::TransferRemapPPtrs(ReferenceRemapTransfer& transfer)
{
    Super::TransferRemapPPtrs(transfer);
}

void Behaviour::TransferTypeTree(TypeTreeBuilder& builder)
{
    Super::TransferTypeTree(builder);
    builder.BeginNode("m_Enabled", "UInt8", &m_Enabled, kEnabledMetaFlags);
    builder.SetByteSize(1);
    builder.EndNode();
    builder.AlignTo4();
}

void Behaviour::RegisterClass()
{
    RegisterObjectClass<Behaviour>(&ProduceNoBehaviour, true);
}

void Behaviour::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &CreateBehaviourManagers, nullptr, &DestroyBehaviourManagers);
}
