/*
 * Registers the occlusion area's class, resets its fields to their defaults and reads or writes
 * them through one Transfer, whose order of calls is the stored order.
 */
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/LightingSerialize.h"

void OcclusionArea::RegisterClass()
{
    RegisterObjectClass<OcclusionArea>(&ProduceObject<OcclusionArea>, false);
}

void OcclusionArea::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

void OcclusionArea::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Size = Vector3f(1, 1, 1);
    m_Center = Vector3f(0, 0, 0);
    m_IsViewVolume = true;
}

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    // The bool may leave the stream off a four-byte boundary; the padding lets what follows start
    // aligned.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(OcclusionArea);
