/*
 * Gives the records of a compiled state machine their stored form: one templated Transfer per
 * record hands its fields, by name, to a transfer object that may read or write. The records nest,
 * from the machine to its states and any-state transitions, then to conditions, leaf infos and
 * blend trees. The order of the calls is the order of the data, so moving, adding or dropping one
 * shifts what a read finds for the fields after it. The bodies are templates kept in this source
 * file, so the macro after each one has to instantiate them for use elsewhere.
 */
#include "Runtime/Animation/Palvic/StateMachineConstant.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"

namespace palvic
{
template<class TransferFunction>
void ConditionConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ConditionMode, "m_ConditionMode");
    transfer.Transfer(m_EventID, "m_EventID");
    transfer.Transfer(m_EventThreshold, "m_EventThreshold");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
}
ORVEL_INSTANTIATE_TRANSFER(ConditionConstant);

template<class TransferFunction>
void TransitionConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ConditionConstantArray, "m_ConditionConstantArray");
    transfer.Transfer(m_DestinationState, "m_DestinationState");
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_UserID, "m_UserID");
    transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(m_Atomic, "m_Atomic");
    transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
    // Two bools follow six 4-byte values (the array count included), so the padding takes the
    // smallest record from 26 to 28 bytes, which is kMinStreamedSize.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(TransitionConstant);

template<class TransferFunction>
void LeafInfoConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_IDArray, "m_IDArray");
    transfer.Transfer(m_IndexOffset, "m_IndexOffset");
}
ORVEL_INSTANTIATE_TRANSFER(LeafInfoConstant);

template<class TransferFunction>
void StateConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_TransitionConstantArray, "m_TransitionConstantArray");
    // The shared count is stored with each of its two arrays.
    uint32_t indexCount = m_MotionSetCount;
    // Separate locals, because a read may find a different count with each array; one shared
    // variable would let the second read overwrite the first.
    uint32_t leafCount = m_MotionSetCount;
    TransferRecordArray(transfer, indexCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
    TransferRecordArray(transfer, leafCount, m_LeafInfoArray, "m_LeafInfoArray");
    if constexpr (TransferFunction::kIsReading)
        m_MotionSetCount = SharedRecordCount(transfer, indexCount, leafCount);
    transfer.Transfer(m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    transfer.Transfer(m_NameID, "m_NameID");
    transfer.Transfer(m_PathID, "m_PathID");
    transfer.Transfer(m_TagID, "m_TagID");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Transfer(m_Mirror, "m_Mirror");
    // Three bools need one byte of padding here, which completes the 40 bytes of kMinStreamedSize.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(StateConstant);

template<class TransferFunction>
void StateMachineConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateConstantArray, "m_StateConstantArray");
    transfer.Transfer(m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray");
    transfer.Transfer(m_DefaultState, "m_DefaultState");
    transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
}
ORVEL_INSTANTIATE_TRANSFER(StateMachineConstant);

StateConstant* CreateStateConstant(memory::Allocator& allocator, size_t alignment)
{
    return allocator.Construct<StateConstant>(alignment);
}
} // namespace palvic
