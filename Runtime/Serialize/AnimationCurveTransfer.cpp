// The curve's record for all four transfers, in the module of the transfers
// so that every engine component that stores a curve can read and write it
// (the script field serializer uses the same body).
//
// Streamed form: key count, each key as time, value, in slope, out slope,
// then the pre- and post-infinity modes. Type tree: "AnimationCurve"
// (layout version 2) { "m_Curve" vector of "Keyframe", "m_PreInfinity",
// "m_PostInfinity" }.
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
constexpr int32_t kAnimationCurveLayoutVersion = 2;

static_assert(sizeof(Keyframe) == Keyframe::kMinStreamedSize, "a key streams as its four floats");

// The keys, read apart from the other transfers. From a resource image the
// array refers to the image's bytes without owning them (it copies them out
// before it ever grows) when they lie aligned for a key, and copies them
// otherwise. From the stream the count is checked against the bytes left
// before the keys are sized, and keys that cannot be allocated are skipped,
// leaving the curve empty while the fields after them still read.
void ReadKeys(DynamicArray<Keyframe>& keys, BinaryReadTransfer& transfer)
{
    const uint8_t* image = nullptr;
    const int32_t count = transfer.ReadArrayCount(Keyframe::kMinStreamedSize, &image, Keyframe::kMinStreamedSize);
    if (image != nullptr && reinterpret_cast<uintptr_t>(image) % alignof(Keyframe) == 0)
    {
        // The image's bytes are only read through the curve; growth copies them.
        Keyframe* first = reinterpret_cast<Keyframe*>(const_cast<uint8_t*>(image));
        keys.Borrow(first, first + count);
        return;
    }
    // Keys at an offset the file gives that is no multiple of their alignment
    // cannot be used in place: they are copied out like streamed keys.
    keys.Clear();
    keys.ResizeInitialized(static_cast<size_t>(count), Keyframe());
    if (keys.Size() != static_cast<size_t>(count))
    {
        keys.Clear();
        if (image == nullptr)
            transfer.GetReader().Skip(static_cast<size_t>(count) * Keyframe::kMinStreamedSize);
        return;
    }
    if (count == 0)
        return;
    if (image != nullptr)
        std::memcpy(static_cast<void*>(keys.Data()), image, static_cast<size_t>(count) * Keyframe::kMinStreamedSize);
    else
        transfer.GetReader().Read(keys.Data(), static_cast<size_t>(count) * Keyframe::kMinStreamedSize);
}
} // namespace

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
    transfer.SetLayoutVersion(kAnimationCurveLayoutVersion);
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
