#pragma once
#include "Runtime/Serialize/TransferOptions.h"

// The speed interval a speed-driven module maps onto [0, 1]; a "Vector2f"
// node of "x" and "y".
struct SpeedRange
{
    static const char* TypeName() { return "Vector2f"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;
    // The node flag of small value types.
    static constexpr FieldMetaFlags kNodeFlags = 0x200000;

    float x = 0;
    float y = 1;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
