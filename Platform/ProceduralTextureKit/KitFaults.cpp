/*
 * Lets a test make chosen kit calls fail a set number of times. FailKitCall arms a code and a
 * count per call, and the kit asks TakeInjectedFailure, which uses up one failure or answers kOk.
 */
#include <atomic>
#include "Platform/ProceduralTextureKit/KitInternal.h"
#include "Platform/ProceduralTextureKit/ProceduralKitFaults.h"

namespace ptk
{
namespace
{
constexpr int kCallCount = static_cast<int>(KitCall::kCount);
// Atomic: the host links on its worker thread while a test arms failures.
std::atomic<int> s_Remaining[kCallCount] = {};
std::atomic<int> s_Codes[kCallCount] = {};
} // namespace

void FailKitCall(KitCall call, int code, int times)
{
    const int index = static_cast<int>(call);
    if (index < 0 || index >= kCallCount || code == kOk || times <= 0)
        return;
    // The code goes in before the count, so a thread that sees the new count also finds its code.
    s_Codes[index].store(code);
    s_Remaining[index].store(times);
}

void ClearKitCallFailures()
{
    for (std::atomic<int>& remaining : s_Remaining)
        remaining.store(0);
}

int TakeInjectedFailure(KitCall call)
{
    const int index = static_cast<int>(call);
    int remaining = s_Remaining[index].load();
    // A failed exchange reloads the count, so two threads cannot both take the last failure. Armed
    // with times = 2, two calls get the code and the third gets kOk.
    while (remaining > 0)
        if (s_Remaining[index].compare_exchange_weak(remaining, remaining - 1))
            return s_Codes[index].load();
    return kOk;
}
} // namespace ptk
