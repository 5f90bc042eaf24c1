// Binary records and type trees of the native values behind the engine's
// curve and gradient classes: one field list each for all four transfers.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
const char* const kKeyNames[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
const char* const kColorTimeNames[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
const char* const kAlphaTimeNames[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};

// A gradient key's colour as its 32-bit word: "ColorRGBA" { "rgba" "unsigned int" }.
struct PackedColorWord
{
    static const char* TypeName() { return "ColorRGBA"; }
    static constexpr size_t kMinStreamedSize = 4;
    static constexpr bool kMayHoldReferences = false;

    PackedColorRGBA& color;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        uint32_t word = color.GetUInt32();
        TransferTemporaryValue(transfer, word, "rgba");
        if constexpr (TransferFunction::kIsReading)
            color = PackedColorRGBA::FromUInt32(word);
    }
};

// The curve's keys, read apart from the other transfers: the count is
// checked against the bytes left before the keys are sized, and keys that
// cannot be allocated are skipped, leaving the curve empty while the fields
// after them still read.
void ReadKeys(DynamicArray<Keyframe>& keys, BinaryReadTransfer& transfer)
{
    const int32_t count = transfer.ReadArrayCount(Keyframe::kMinStreamedSize);
    keys.ResizeInitialized(static_cast<size_t>(count));
    if (keys.Size() != static_cast<size_t>(count))
    {
        keys.Clear();
        transfer.GetReader().Skip(static_cast<size_t>(count) * Keyframe::kMinStreamedSize);
    }
    for (Keyframe& key : keys)
        transfer.Transfer(key, "data");
}
} // namespace

// ---- Gradient -------------------------------------------------------------------------
template<class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        PackedColorWord key{m_Keys[i]};
        TransferTemporaryValue(transfer, key, kKeyNames[i]);
    }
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

// ---- AnimationCurve --------------------------------------------------------------------
static_assert(sizeof(Keyframe) == Keyframe::kMinStreamedSize, "a key streams as its four floats");

template<class TransferFunction>
void Keyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
    transfer.Transfer(inSlope, "inSlope");
    transfer.Transfer(outSlope, "outSlope");
}

ORVEL_INSTANTIATE_TRANSFER(Keyframe);

template<class TransferFunction>
void AnimationCurve::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsReading)
        ReadKeys(m_Curve, transfer);
    else
        transfer.Transfer(m_Curve, "m_Curve");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    if constexpr (TransferFunction::kIsReading)
        ResetEvalCache();
}

ORVEL_INSTANTIATE_TRANSFER(AnimationCurve);

void AnimationCurve::TransferRead(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}

void AnimationCurve::TransferWrite(BinaryWriteTransfer& transfer) const
{
    // The write transfer only reads the fields.
    const_cast<AnimationCurve*>(this)->Transfer(transfer);
}
