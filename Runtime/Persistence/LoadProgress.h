#pragma once

// How far a batch load has come, for a progress bar: each object handled is
// one step, and the output (when there is one) reads done × weight / total.
struct LoadProgress
{
    float* output = nullptr;
    float weight = 1.0f;
    float total = 0.0f;
    float done = 0.0f;

    void Step()
    {
        done = done + 1.0f < total ? done + 1.0f : total;
        if (output != nullptr)
            *output = total == 0.0f ? 1.0f : done * weight / total;
    }
};

inline void StepProgress(LoadProgress* progress)
{
    if (progress != nullptr)
        progress->Step();
}
