#pragma once
// For tests that wait on other threads: a bounded poll instead of a fixed sleep.
#include <chrono>
#include <thread>

namespace TestSupport
{
// Polls until the condition holds or five seconds have passed; false on time-out.
template<class Condition>
bool WaitUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace TestSupport
