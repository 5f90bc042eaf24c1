// Binary record and type tree of the native value behind the engine's
// gradient class: one field list for all four transfers. The curve's record
// lives with the other transfers (Runtime/Serialize/AnimationCurveTransfer.cpp).
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
const char* const kKeyNames[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
const char* const kColorTimeNames[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
const char* const kAlphaTimeNames[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
} // namespace

// ---- Gradient -------------------------------------------------------------------------
template<class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i]);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i]);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i]);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
    transfer.AlignTo4();
    if constexpr (TransferFunction::kIsReading)
        RepairKeyCounts();
}

ORVEL_INSTANTIATE_TRANSFER(Gradient);

void Gradient::TransferRead(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}

void Gradient::TransferWrite(BinaryWriteTransfer& transfer) const
{
    // The write transfer only reads the fields.
    const_cast<Gradient*>(this)->Transfer(transfer);
}
