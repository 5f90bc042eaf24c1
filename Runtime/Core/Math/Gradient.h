#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Math/Color.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuilder;

// A colour ramp on a 16-bit time axis (0 = start, 65535 = end): up to 8
// colour keys and 8 alpha keys sharing the key colours' storage (the RGB
// bytes of key i belong to colour key i, its alpha byte to alpha key i).
class Gradient
{
public:
    static constexpr int kMaxKeys = 8;
    static const char* TypeName() { return "GradientNEW"; }
    static constexpr size_t kMinStreamedSize = 68;
    static constexpr bool kMayHoldReferences = false;

    Gradient() { Reset(); }
    // Two opaque white keys at 0 and 65535 for colour and alpha.
    void Reset();
    // Short gradients (fewer than 2 keys of a set) get the second key of
    // that set from the first, at times 0 and 65535; counts above 8 are
    // clamped to the keys the arrays hold.
    void RepairKeyCounts();

    // The fields for all four transfers: "key0".."key7" (each colour as its
    // 32-bit word), "ctime0".."ctime7", "atime0".."atime7", "m_NumColorKeys",
    // "m_NumAlphaKeys", aligned to 4. The read repairs the key counts.
    // Defined with the script field serializer, its only user (this module
    // sits below the transfers).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The write and the read of that one body, for callers holding the transfer.
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer) const;

    PackedColorRGBA m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};

extern template void Gradient::Transfer(BinaryWriteTransfer&);
extern template void Gradient::Transfer(BinaryReadTransfer&);
extern template void Gradient::Transfer(ReferenceRemapTransfer&);
extern template void Gradient::Transfer(TypeTreeBuilder&);

// The evaluation form: the merged key times with their colours and the
// fixed-point reciprocals of the spans between them.
struct BakedGradient
{
    static constexpr int kMaxKeys = 16;
    uint32_t m_Colors[kMaxKeys];
    uint32_t m_Times[kMaxKeys];
    uint32_t m_InverseSpans[kMaxKeys];
    uint32_t m_Count;
};

void BakeGradient(const Gradient& gradient, BakedGradient& baked);
