#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"

// Work the preload manager runs: a background part on the loading thread,
// then, when it needs one, a part on the main thread. Whoever completes the
// operation stores the final progress before the finished flag, so a reader
// on another thread that sees the flag also sees that progress.
class PreloadManagerOperation : public AsyncOperation
{
public:
    bool HasFinished() const override { return m_Finished.load(std::memory_order_seq_cst); }
    float ProgressFraction() const override { return m_Progress.load(std::memory_order_seq_cst); }
    int32_t LoadPriority() const override { return m_LoadPriority.load(std::memory_order_relaxed); }
    void SetLoadPriority(int32_t priority) override { m_LoadPriority.store(priority, std::memory_order_relaxed); }
    bool ActivationAllowed() const override { return m_ActivationAllowed.load(std::memory_order_seq_cst); }
    void SetActivationAllowed(bool allowed) override { m_ActivationAllowed.store(allowed, std::memory_order_seq_cst); }

    // Loading thread.
    virtual void RunOnLoadingThread() = 0;
    // Main thread, once RunOnLoadingThread has returned, when
    // NeedsMainThreadFinish is true; the loading thread waits meanwhile.
    virtual void FinishOnMainThread() {}
    virtual bool NeedsMainThreadFinish() const { return false; }
    // A must-complete operation makes the next main-thread step drain the
    // whole manager (a synchronous scene load, the first scene).
    virtual bool RequiresImmediateCompletion() const { return false; }

protected:
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_seq_cst); }
    // The progress itself, for a batch load to step as it reads each object.
    std::atomic<float>& ProgressTarget() { return m_Progress; }
    // The progress first, a full barrier, then the flag.
    void Complete(float finalProgress = 1.0f)
    {
        m_Progress.store(finalProgress, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_Finished.store(true, std::memory_order_seq_cst);
    }

private:
    std::atomic<int32_t> m_LoadPriority{0};
    std::atomic<bool> m_Finished{false};
    std::atomic<float> m_Progress{0.0f};
    std::atomic<bool> m_ActivationAllowed{true};
};
