#pragma once
#include <atomic>

// How far a batch load has come, for a progress bar: each object handled is
// one step, and the output (when there is one) reads done × weight / total.
// The output is what a script reads on the main thread while the loading
// thread steps, so it is published as each object is handled.
struct LoadProgress
{
    std::atomic<float>* output = nullptr;
    float weight = 1.0f;
    float total = 0.0f;
    float done = 0.0f;

    void Publish()
    {
        if (output != nullptr)
            output->store(total == 0.0f ? 1.0f : done * weight / total, std::memory_order_relaxed);
    }

    void Step()
    {
        done = done + 1.0f < total ? done + 1.0f : total;
        Publish();
    }
};

inline void StepProgress(LoadProgress* progress)
{
    if (progress != nullptr)
        progress->Step();
}
