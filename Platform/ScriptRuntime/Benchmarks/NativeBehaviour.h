#pragma once
// The engine-side shape of a per-frame call: a virtual through a base
// pointer, defined in its own file so the call site cannot see the override.
#include <cstdint>

class NativeBehaviour
{
public:
    virtual ~NativeBehaviour() = default;
    virtual void Update() = 0;
    virtual int64_t Updates() const = 0;
};

NativeBehaviour* NewNativeMover();
