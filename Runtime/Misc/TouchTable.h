#pragma once
#include <cstdint>
#include "Platform/UIKit/UITouch.h"
#include "Runtime/Core/Math.h"

// The touch record scripts receive, 40 bytes in this order.
struct TouchInfo
{
    // The slot's index, 0-127: the touch's identifier.
    int32_t touchId;
    // Screen pixels, x from the left, y upward from the bottom edge.
    Vector2f screenPosition;
    // Points in the view used for the touch, y downward, as reported.
    Vector2f rawPosition;
    // Screen pixels moved since the slot was last reset.
    Vector2f moveDelta;
    // Seconds between the platform's reports of the touch.
    float timeDelta;
    int32_t tapCount;
    // 0 Began, 1 Moved, 2 Stationary, 3 Ended, 4 Canceled.
    int32_t touchPhase;
};
static_assert(sizeof(TouchInfo) == 40, "the script side's touch record is 40 bytes");

enum TouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

// One slot of the touch table: the public record, then the bookkeeping.
struct TouchSlot : TouchInfo
{
    // The platform touch in this slot, compared only; null = free.
    const UITouch* platformTouch;
    // Input frame number of the last update.
    uint32_t updateFrame;
    // Seconds, never below 0.
    float lastTimestamp;
    // An end (3 or 4) reported in the frame the touch began, applied one
    // frame later; 0 = none.
    int32_t pendingEndPhase;
};

enum
{
    kMaxTouchCount = 128,
};

// The touch table: every platform touch event is merged into 128 fixed
// slots, one per finger; once per frame the used slots are copied into a
// snapshot, which is all that readers see. Main thread only.

// Merges one touch event: the changed touches and all touches of the event.
void UpdateTouchTable(const UITouchSet& changed, const UITouchSet& allTouches);

// View modes: 1 = the view's touches are reported in the main engine view's
// coordinates; 0 = its touches are dropped; any other mode forgets the view.
enum TouchViewMode
{
    kTouchViewIgnored = 0,
    kTouchViewMainView = 1,
};
void SetTouchViewMode(const UIView* view, int mode);
void ForgetTouchView(const UIView* view);

// Closes the input frame: deferred ends, stationary touches, the snapshot,
// the next frame number, then the touch-to-mouse emulation and the game
// controllers. Run by the shell's per-frame input poll while the player runs.
void EndInputFrame();

// Touches of the current frame (snapshot slots updated in the frame just
// closed).
uint32_t GetTouchCount();
// The index-th of them; false when there are not more than `index`.
bool GetTouchAt(uint32_t index, TouchInfo& out);
// The same in place: null when there are not more than `index`; the record
// stays as it is until the next EndInputFrame or ResetTouchTable.
const TouchInfo* FindTouchAt(uint32_t index);
// Copies the touches of the current frame, in order, up to `capacity`: what
// GetTouchAt gives for 0, 1, ... in one pass. Returns how many it copied.
uint32_t CollectTouches(TouchInfo* out, uint32_t capacity);
// Snapshot touches that have neither ended nor been cancelled.
uint32_t CountTouchesDown();

// Frame number 1 and empty stores; run when graphics start.
void InitInputStores();
void ShutdownInputStores();
void ResetTouchTable();

// Counts input frames: 0 at process start, 1 after InitInputStores, +1 per
// EndInputFrame. Read from the sensor thread.
uint32_t GetInputFrameNumber();

// The native body of the touch script call: the index-th touch of the
// frame; an index outside the frame's touches raises the script exception
// "Index out of bounds.".
TouchInfo InputGetTouch(int32_t index);
// The native body of the touch count script call, beside the table so the
// call is one read.
int32_t InputGetTouchCount();

// A point of `view` (points, y downward) in screen pixels (y upward).
Vector2f ViewPointToScreenPixels(const UIView* view, float x, float y);
