#pragma once

// Test control of the kit: makes chosen calls fail as a broken or exhausted
// kit would, so hosts can drive the failure roads no valid package reaches.
namespace ptk
{
enum class KitCall : int
{
    kSelectNothing,  // LinkerSelectOutputs with mode 2
    kSelectOutput,   // LinkerSelectOutputs with mode 1
    kLink,           // LinkerLink
    kHandleInit,     // HandleInit
    kCount,
};

// The next `times` calls of `call` return `code` before doing anything.
void FailKitCall(KitCall call, int code, int times = 1);
// No call fails any more.
void ClearKitCallFailures();
} // namespace ptk
