#pragma once
// Runs `body(index)` on `count` threads that all wait until every one has
// started, so their first calls come as close together as threads allow.
#include <atomic>
#include <thread>
#include <vector>

namespace TestSupport
{
template<class Body>
void RunOnThreadsAtOnce(int count, Body body)
{
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
    {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < count)
                std::this_thread::yield();
            body(t);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}
} // namespace TestSupport
