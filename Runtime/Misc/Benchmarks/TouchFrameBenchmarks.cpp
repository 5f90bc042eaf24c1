#include <benchmark/benchmark.h>
#include <malloc.h>
#include <cstring>
#include <deque>
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Platform/UIKit/UITouch.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/TouchTable.h"

// One input frame with ten moving fingers: the fingers' new positions, the
// touch event merged into the table, the end of the input frame (phases, the
// snapshot, the mouse emulation with its GUI events) and the input manager's
// end of frame, against copying all 128 touch slots with
// memcpy, in batches of 100. Both are timed alternately in each iteration on the thread's
// clock; the counter "ratio" is frame time / copy time, and "heap_bytes" the
// heap growth over the whole run (0: frames allocate nothing).

namespace
{
const int kFingers = 10;
// Frames (and copies) per clock sample: one read of the thread clock costs
// about as much as a frame.
const int kBatch = 100;

struct Setup
{
    Setup() : view(0.0F, 0.0F, 320.0F, 568.0F)
    {
        RuntimeInitialize();
        BuildKeyNameTables();
        InitManagerSlots();
        input = static_cast<InputManager*>(ProduceObject<InputManager>(kMemManager, kCreateObjectDefault));
        SetManagerInContext(kInputManagerSlot, input);
        CreateScreenManager();
        SetIOSRenderingSize(640, 1136);
        FakeShell::Instance().SetMainView(&view);
        InitInputStores();
        for (int i = 0; i < kFingers; ++i)
        {
            fingers.emplace_back(&view, ViewPoint{20.0F * static_cast<float>(i), 100.0F}, kUITouchPhaseBegan, 1.0);
            changed.push_back(&fingers.back());
        }
        UpdateTouchTable(changed, changed);
        EndInputFrame();
    }

    void Frame(float step)
    {
        timestamp += 0.016;
        for (UITouch& finger : fingers)
        {
            const ViewPoint at = finger.LocationInView(nullptr);
            finger.MoveTo({at.x + step, at.y}, kUITouchPhaseMoved, timestamp);
        }
        UpdateTouchTable(changed, changed);
        EndInputFrame();
        input->EndFrame();
        GetGUIEventQueue()->Clear();
    }

    UIView view;
    InputManager* input = nullptr;
    std::deque<UITouch> fingers;
    UITouchSet changed;
    double timestamp = 1.0;
};

int64_t HeapBytes()
{
    return static_cast<int64_t>(mallinfo2().uordblks);
}

void BM_TouchFrameAgainstSlotCopy(benchmark::State& state)
{
    static Setup setup;
    static TouchSlot source[kMaxTouchCount];
    static TouchSlot destination[kMaxTouchCount];
    float step = 1.0F;
    const int64_t heapBefore = HeapBytes();
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kBatch; ++i)
            {
                setup.Frame(step);
                step = -step;
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i)
            {
                benchmark::DoNotOptimize(source);
                std::memcpy(destination, source, sizeof(destination));
                benchmark::ClobberMemory();
            }
        });
    state.counters["heap_bytes"] = static_cast<double>(HeapBytes() - heapBefore);
    TestSupport::ReportAgainstBaseline(state, times, kBatch, 1e9, "frame_ns", "memcpy_ns");
}
BENCHMARK(BM_TouchFrameAgainstSlotCopy)->UseManualTime();
} // namespace
