#pragma once
#include <cstdint>

// The native side of the script update pass benchmark: a component whose
// Update is a virtual operation compiled in a translation unit of its own,
// as an engine component's is. Defined in the pass's translation unit, the
// compiler would see the only override and replace the virtual call by the
// increment itself.
namespace DurnexBenchmarks
{
class NativeBehaviour
{
public:
    virtual ~NativeBehaviour();
    virtual void Update() = 0;
};

class NativeTicker : public NativeBehaviour
{
public:
    void Update() override;
    int32_t ticks = 0;
};
} // namespace DurnexBenchmarks
