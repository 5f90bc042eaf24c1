/*
 * Streams a compiled controller and its layers, one member template per record, so a single field
 * list serves whichever transfer function it is instantiated for. The order of the calls is the
 * order the fields take in the stream.
 */
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"

namespace palvic
{
template<class TransferFunction>
void SkeletonMaskElement::Transfer(TransferFunction& transfer)
{
    // Four bytes of hash and four of weight make up the 8 in kMinStreamedSize; a field added here
    // changes that number too.
    transfer.Transfer(m_PathHash, "m_PathHash");
    transfer.Transfer(m_Weight, "m_Weight");
}
ORVEL_INSTANTIATE_TRANSFER(SkeletonMaskElement);

template<class TransferFunction>
void SkeletonMask::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Data, "m_Data");
}
ORVEL_INSTANTIATE_TRANSFER(SkeletonMask);

template<class TransferFunction>
void LayerConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
    transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
    transfer.Transfer(m_BodyMask, "m_BodyMask");
    transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
    transfer.Transfer(m_Binding, "m_Binding");
    // The stored name carries the cast it was written with.
    transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
    transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(m_IKPass, "m_IKPass");
    transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    // The two bools can end off a four-byte boundary, so the position is brought back to one
    // before whatever follows.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(LayerConstant);

template<class TransferFunction>
void ControllerConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_LayerArray, "m_LayerArray");
    transfer.Transfer(m_StateMachineArray, "m_StateMachineArray");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_DefaultValues, "m_DefaultValues");
}
ORVEL_INSTANTIATE_TRANSFER(ControllerConstant);

// The creation values come from LayerConstant's member initialisers, so a default changed there
// reaches a layer made here.
LayerConstant* CreateLayerConstant(memory::Allocator& allocator, size_t alignment)
{
    return allocator.Construct<LayerConstant>(alignment);
}
} // namespace palvic
