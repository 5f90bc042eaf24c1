/*
 * Registers PreloadData as a class whose objects ProduceObject creates, and transfers its asset
 * list after whatever the base class transfers.
 */
#include "Runtime/Streaming/PreloadData.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(PreloadData, &ProduceObject<PreloadData>, false)

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}
ORVEL_INSTANTIATE_TRANSFER(PreloadData);
