#pragma once
#include <cstdint>

namespace palvic
{
// The names of the values that flow between the evaluation steps, each with
// its id (the CRC-32 of the name's bytes).
struct PortName
{
    uint32_t id;
    const char* name;
};

struct PortNameTable
{
    static constexpr uint32_t kCount = 103;
    static constexpr uint32_t kGravityWeight = 43;
    PortName entries[kCount];
};

// Built on the first call, from any thread (later callers wait for it); read-only after.
const PortNameTable& GetPortNameTable();
// The id of entry `index` (below PortNameTable::kCount).
uint32_t GetPortNameID(uint32_t index);
} // namespace palvic
