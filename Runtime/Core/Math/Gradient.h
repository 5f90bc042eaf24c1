#pragma once
#include <cstdint>
#include "Runtime/Core/Math/Color.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeBuilder;

// A colour ramp on a 16-bit time axis (0 = start, 65535 = end): up to 8
// colour keys and 8 alpha keys sharing the key colours' storage (the RGB
// bytes of key i belong to colour key i, its alpha byte to alpha key i).
class Gradient
{
public:
    static constexpr int kMaxKeys = 8;

    Gradient() { Reset(); }
    // Two opaque white keys at 0 and 65535 for colour and alpha.
    void Reset();
    // Short gradients (fewer than 2 keys of a set) get the second key of
    // that set from the first, at times 0 and 65535; counts above 8 are
    // clamped to the keys the arrays hold.
    void RepairKeyCounts();

    // The serialized form: "key0".."key7", "ctime0".."ctime7",
    // "atime0".."atime7", "m_NumColorKeys", "m_NumAlphaKeys", aligned to 4.
    // The read repairs the key counts. Defined with the serialization.
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer) const;
    void TransferTypeTree(TypeTreeBuilder& builder) const;

    PackedColorRGBA m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};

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
