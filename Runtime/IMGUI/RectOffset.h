#pragma once
#include <cstddef>
#include <cstdint>

class BinaryReadTransfer;
class BinaryWriteTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuilder;

// Four edge widths, in the layout the script RectOffset points at: a
// style's border, margin, padding and overflow, or one owned by a script
// object of its own.
struct RectOffset
{
    static const char* TypeName() { return "RectOffset"; }
    static constexpr size_t kMinStreamedSize = 16;
    static constexpr bool kMayHoldReferences = false;

    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;

    // The sums in 64 bits: edges from a skin file or a script may be any
    // int, and two of them overflow an int.
    int64_t Horizontal() const { return static_cast<int64_t>(m_Left) + m_Right; }
    int64_t Vertical() const { return static_cast<int64_t>(m_Top) + m_Bottom; }

    // The fields for all four transfers: four ints.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

extern template void RectOffset::Transfer(BinaryWriteTransfer&);
extern template void RectOffset::Transfer(BinaryReadTransfer&);
extern template void RectOffset::Transfer(ReferenceRemapTransfer&);
extern template void RectOffset::Transfer(TypeTreeBuilder&);
