/*
 * Holds the counting Update and the base's destructor, out of line.
 */
#include "Runtime/Durnex/Benchmarks/NativeTicker.h"

namespace DurnexBenchmarks
{
NativeBehaviour::~NativeBehaviour() = default;

void NativeTicker::Update()
{
    ++ticks;
}
} // namespace DurnexBenchmarks
