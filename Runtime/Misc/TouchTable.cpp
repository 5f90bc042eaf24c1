#include "Runtime/Misc/TouchTable.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/UIKit/DeviceOrientationNotifications.h"
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/SensorStores.h"
#include "Runtime/Misc/TouchMouseEmulation.h"

namespace
{
// Both tables live for the whole process: nothing is allocated per touch or
// per frame.
struct TouchTables
{
    // First, so a touch's address is the table's plus its position scaled.
    TouchSlot snapshot[kMaxTouchCount];
    uint32_t snapshotCount;
    TouchSlot live[kMaxTouchCount];
    uint32_t liveCount;
    // The snapshot's touches of the current frame, by position: the frame's
    // touch i is snapshot[current[i]]. Rebuilt whenever the snapshot or the
    // frame changes, so counting a frame's touches or reading one by index
    // costs no walk over the snapshot.
    uint8_t current[kMaxTouchCount];
    uint32_t currentCount;
};
static_assert(kMaxTouchCount <= 256, "a touch's snapshot position fits a byte");
TouchTables s_TouchTables;
// Touch records and platform touches only: not read by script collections.
[[maybe_unused]] const bool s_TouchTablesUnscanned =
    Durnex::ExcludeStaticDataFromCollection(&s_TouchTables, &s_TouchTables + 1);
std::atomic<uint32_t> s_InputFrame{0};
std::vector<const UIView*> s_MainViewViews;
std::vector<const UIView*> s_IgnoredViews;

// The screen's size in pixels, read once per event.
struct ScreenExtent
{
    float width = 0.0F;
    float height = 0.0F;
};

ScreenExtent CurrentScreenExtent()
{
    ScreenExtent extent;
    if (const ScreenManager* screen = ScreenManager::Get())
    {
        extent.width = static_cast<float>(screen->ScreenWidth());
        extent.height = static_cast<float>(screen->ScreenHeight());
    }
    return extent;
}

Vector2f MapToScreen(const ScreenExtent& screen, const UIView* view, float x, float y)
{
    const float width = view != nullptr ? view->BoundsWidth() : 0.0F;
    const float height = view != nullptr ? view->BoundsHeight() : 0.0F;
    // A view without extent (not laid out yet) maps everything to 0 rather
    // than to infinity or NaN.
    const float sx = width != 0.0F ? screen.width * (x / width) : 0.0F;
    const float sy = height != 0.0F ? screen.height * (1.0F - y / height) : 0.0F;
    return Vector2f(sx, sy);
}

bool IsEnd(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

bool Contains(const std::vector<const UIView*>& views, const UIView* view)
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

void Remove(std::vector<const UIView*>& views, const UIView* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void ResetSlot(TouchSlot& slot, int32_t phase)
{
    slot.moveDelta = Vector2f();
    slot.timeDelta = 0.0F;
    slot.tapCount = 0;
    slot.touchPhase = phase;
    slot.pendingEndPhase = 0;
}

// Frees the slots whose end was shown in an earlier frame, then drops free
// slots from the top of the live range.
void ReleaseEndedSlots(uint32_t frame)
{
    TouchTables& t = s_TouchTables;
    for (uint32_t i = 0; i < t.liveCount; ++i)
    {
        TouchSlot& slot = t.live[i];
        if (slot.updateFrame < frame && IsEnd(slot.touchPhase))
            slot.platformTouch = nullptr;
    }
    uint32_t count = t.liveCount;
    while (count > 0 && t.live[count - 1].platformTouch == nullptr)
        --count;
    t.liveCount = count;
}

bool IsSlotOf(const TouchSlot& slot, const UITouch* touch, uint32_t frame)
{
    // A touch object that ended in this frame and shows up again gets a new
    // slot.
    return slot.platformTouch == touch && !IsEnd(slot.pendingEndPhase) && (slot.updateFrame < frame || !IsEnd(slot.touchPhase));
}

// At most one live slot is a touch's: a slot it left is either ended in this
// frame or waiting for its deferred end, and is freed before it could match
// again. So the search may start anywhere; it starts after the slot found
// last, since the platform reports the fingers in the same order each time.
TouchSlot* FindSlotOf(const UITouch* touch, uint32_t frame, uint32_t& searchStart)
{
    TouchTables& t = s_TouchTables;
    const uint32_t count = t.liveCount;
    if (searchStart >= count)
        searchStart = 0;
    for (uint32_t i = searchStart; i < count; ++i)
        if (IsSlotOf(t.live[i], touch, frame))
            return searchStart = i + 1, &t.live[i];
    for (uint32_t i = 0; i < searchStart; ++i)
        if (IsSlotOf(t.live[i], touch, frame))
            return searchStart = i + 1, &t.live[i];
    return nullptr;
}

TouchSlot* TakeFreeSlot(const UITouch* touch)
{
    TouchTables& t = s_TouchTables;
    for (uint32_t k = 0; k < kMaxTouchCount; ++k)
    {
        TouchSlot& slot = t.live[k];
        if (slot.platformTouch != nullptr)
            continue;
        slot.platformTouch = touch;
        t.liveCount = std::max(t.liveCount, k + 1);
        return &slot;
    }
    return nullptr;
}

void ApplyPhase(TouchSlot& slot, const UITouch& touch, uint32_t frame)
{
    const int32_t phase = touch.Phase();
    if (phase == kTouchBegan)
    {
        slot.lastTimestamp = static_cast<float>(touch.Timestamp());
        ResetSlot(slot, phase);
    }
    else if (slot.updateFrame < frame)
    {
        ResetSlot(slot, phase);
    }
    else if (IsEnd(phase))
    {
        // Ended in the frame it began: the script sees it begin first.
        if (slot.touchPhase != kTouchBegan)
            slot.touchPhase = phase;
        else
            slot.pendingEndPhase = phase;
    }
    else if (phase == kTouchMoved && slot.touchPhase == kTouchStationary)
    {
        slot.touchPhase = kTouchMoved;
    }
}

void ApplyPositionAndTime(TouchSlot& slot, const UITouch& touch, uint32_t frame, const ScreenExtent& screen)
{
    const UIView* view = touch.View();
    if (Contains(s_MainViewViews, view))
    {
        // Without a main view yet the touch keeps its own view's coordinates.
        if (const UIView* mainView = OrvelGetMainView())
            view = mainView;
    }
    const ViewPoint location = touch.LocationInView(view);
    const ViewPoint previous = touch.PreviousLocationInView(view);
    slot.screenPosition = MapToScreen(screen, view, location.x, location.y);
    slot.rawPosition = Vector2f(location.x, location.y);
    slot.moveDelta += slot.screenPosition - MapToScreen(screen, view, previous.x, previous.y);
    slot.tapCount = touch.TapCount();

    const double elapsed = touch.Timestamp() - static_cast<double>(slot.lastTimestamp);
    slot.timeDelta += static_cast<float>(std::max(0.0, elapsed));
    slot.updateFrame = frame;
    slot.timeDelta = std::max(0.0F, slot.timeDelta);
    slot.lastTimestamp = std::max(0.0F, static_cast<float>(touch.Timestamp()));
}

// A touch still down in the table but missing from the event's complete set
// was lost by the platform.
void CancelStaleTouches(const UITouchSet& allTouches)
{
    TouchTables& t = s_TouchTables;
    for (uint32_t i = 0; i < t.liveCount; ++i)
    {
        TouchSlot& slot = t.live[i];
        if (slot.platformTouch == nullptr || IsEnd(slot.touchPhase) || IsEnd(slot.pendingEndPhase))
            continue;
        if (allTouches.empty() || !TouchSetContains(allTouches, slot.platformTouch))
        {
            slot.touchPhase = kTouchCanceled;
            ErrorString("Stale touch detected!");
        }
    }
}

bool IsTouchOfCurrentFrame(const TouchSlot& slot, uint32_t frame)
{
    return slot.platformTouch != nullptr && slot.updateFrame == frame - 1;
}

void IndexCurrentTouches(TouchTables& t)
{
    const uint32_t frame = s_InputFrame.load(std::memory_order_relaxed);
    t.currentCount = 0;
    for (uint32_t i = 0; i < t.snapshotCount; ++i)
        if (IsTouchOfCurrentFrame(t.snapshot[i], frame))
            t.current[t.currentCount++] = static_cast<uint8_t>(i);
}
} // namespace

Vector2f ViewPointToScreenPixels(const UIView* view, float x, float y)
{
    return MapToScreen(CurrentScreenExtent(), view, x, y);
}

void UpdateTouchTable(const UITouchSet& changed, const UITouchSet& allTouches)
{
    const uint32_t frame = s_InputFrame.load(std::memory_order_relaxed);
    const ScreenExtent screen = CurrentScreenExtent();
    ReleaseEndedSlots(frame);
    uint32_t searchStart = 0;
    for (const UITouch* touch : changed)
    {
        if (touch == nullptr || Contains(s_IgnoredViews, touch->View()))
            continue;
        TouchSlot* slot = FindSlotOf(touch, frame, searchStart);
        if (slot == nullptr)
            slot = TakeFreeSlot(touch);
        // Every slot in use: the extra finger is not recorded.
        if (slot == nullptr)
            continue;
        ApplyPhase(*slot, *touch, frame);
        ApplyPositionAndTime(*slot, *touch, frame, screen);
    }
    CancelStaleTouches(allTouches);
}

void SetTouchViewMode(const UIView* view, int mode)
{
    ForgetTouchView(view);
    if (mode == kTouchViewMainView)
        s_MainViewViews.push_back(view);
    else if (mode == kTouchViewIgnored)
        s_IgnoredViews.push_back(view);
}

void ForgetTouchView(const UIView* view)
{
    Remove(s_MainViewViews, view);
    Remove(s_IgnoredViews, view);
}

void EndInputFrame()
{
    TouchTables& t = s_TouchTables;
    const uint32_t frame = s_InputFrame.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < t.liveCount; ++i)
    {
        TouchSlot& slot = t.live[i];
        if (slot.updateFrame >= frame || slot.platformTouch == nullptr || IsEnd(slot.touchPhase))
            continue;
        if (IsEnd(slot.pendingEndPhase))
        {
            slot.touchPhase = slot.pendingEndPhase;
            slot.pendingEndPhase = 0;
        }
        else
        {
            // timeDelta and tapCount keep their values.
            slot.touchPhase = kTouchStationary;
        }
        slot.moveDelta = Vector2f();
        slot.updateFrame = frame;
    }
    t.snapshotCount = t.liveCount;
    std::memcpy(t.snapshot, t.live, sizeof(TouchSlot) * t.liveCount);
    s_InputFrame.store(frame + 1, std::memory_order_relaxed);
    IndexCurrentTouches(t);

    EmulateMouseWithTouches();
    OrvelPollGameControllers();
}

uint32_t GetTouchCount()
{
    return s_TouchTables.currentCount;
}

const TouchInfo* FindTouchAt(uint32_t index)
{
    const TouchTables& t = s_TouchTables;
    return index < t.currentCount ? &t.snapshot[t.current[index]] : nullptr;
}

namespace
{
// Out of line, so the per-touch call keeps one bounds check and the copy.
[[noreturn, gnu::noinline, gnu::cold]] void ThrowTouchReadFailure(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= GetTouchCount())
        ThrowOrvelException("Index out of bounds.");
    ThrowOrvelException("Internal error.");
}
} // namespace

[[gnu::aligned(64)]] TouchInfo InputGetTouch(int32_t index)
{
    // Copied once, straight into the caller's record. A negative index is a
    // large unsigned one, so one comparison rejects both ends; the failure
    // path tells them apart. Beside the table, so the lookup is inlined into
    // each of a script's per-touch calls. On a line of its own: where the
    // link put it, a loop of the calls ran up to a fifth slower.
    if (const TouchInfo* touch = FindTouchAt(static_cast<uint32_t>(index))) [[likely]]
        return *touch;
    ThrowTouchReadFailure(index);
}

int32_t InputGetTouchCount()
{
    return static_cast<int32_t>(s_TouchTables.currentCount);
}

bool GetTouchAt(uint32_t index, TouchInfo& out)
{
    const TouchInfo* touch = FindTouchAt(index);
    if (touch == nullptr)
        return false;
    out = *touch;
    return true;
}

uint32_t CollectTouches(TouchInfo* out, uint32_t capacity)
{
    const TouchTables& t = s_TouchTables;
    const uint32_t count = std::min(t.currentCount, capacity);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = t.snapshot[t.current[i]];
    return count;
}

uint32_t CountTouchesDown()
{
    const TouchTables& t = s_TouchTables;
    uint32_t count = 0;
    for (uint32_t i = 0; i < t.snapshotCount; ++i)
        count += t.snapshot[i].platformTouch != nullptr && !IsEnd(t.snapshot[i].touchPhase) ? 1 : 0;
    return count;
}

void ResetTouchTable()
{
    TouchTables& t = s_TouchTables;
    t.liveCount = 0;
    t.snapshotCount = 0;
    t.currentCount = 0;
    for (uint32_t i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = t.live[i];
        slot.touchId = static_cast<int32_t>(i);
        slot.platformTouch = nullptr;
        slot.updateFrame = 0;
        slot.touchPhase = kTouchCanceled;
        slot.pendingEndPhase = 0;
    }
}

void InitInputStores()
{
    s_InputFrame.store(1, std::memory_order_relaxed);
    ResetTouchTable();
    ClearAccelerationQueue();
}

void ShutdownInputStores()
{
    ResetTouchTable();
    ClearAccelerationQueue();
    if (IsGeneratingDeviceOrientationNotifications())
        EndGeneratingDeviceOrientationNotifications();
}

uint32_t GetInputFrameNumber()
{
    return s_InputFrame.load(std::memory_order_relaxed);
}
