#pragma once
#include <cstdint>
#include "Runtime/Animation/Palvic/OffsetPtr.h"

namespace palvic
{
// One animated value: its id, the type id and kind of the value, and its
// index among the values of that kind.
struct ValueConstant
{
    static const char* TypeName() { return "ValueConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 16;

    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = 10;
    uint32_t m_Index = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ValueArrayConstant
{
    static const char* TypeName() { return "ValueArrayConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    OffsetArray<ValueConstant> m_ValueArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
} // namespace palvic
