/*
 * Presents touches as a mouse: the number of fingers down becomes button states, and their average
 * position becomes the pointer. EmulateMouseWithTouches writes these into the input manager first,
 * and PostEmulatedMouseEvents then reads movement back from there and queues GUI events. Presses,
 * releases and drags come from comparing with s_Emulation, which carries the last call's state to
 * the next.
 */
#include "Runtime/Misc/TouchMouseEmulation.h"
#include <algorithm>
#include <cfloat>
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/TouchTable.h"

namespace
{
struct EmulationState
{
    uint32_t previousActiveCount = 0;
    Vector2f previousPosition;
    bool previousButton0Down = false;
    bool previousButton1Down = false;
};
EmulationState s_Emulation;

const int kEmulatedButtonCount = 3;
const int kMouseButtonKeyCode = 323;
const float kMinimumMovementSquared = 0.000001F;

void Post(const NativeEvent& event)
{
    // Without a GUI event queue the event is dropped.
    if (GUIEventQueue* queue = GetGUIEventQueue())
        queue->QueueEvent(event);
}
} // namespace

void EmulateMouseWithTouches()
{
    InputManager* input = InputManager::Get();
    if (input == nullptr)
        return;
    const uint32_t active = CountTouchesDown();
    bool down[kEmulatedButtonCount];
    for (int i = 0; i < kEmulatedButtonCount; ++i)
    {
        const uint32_t button = static_cast<uint32_t>(i);
        // Button i is down when more than i fingers are: two fingers hold buttons 0 and 1 and
        // leave 2 up. The array is filled even when touches don't drive the key states, since the
        // events below use it.
        down[i] = button < active;
        if (!input->GetTouchesDriveMouseButtons())
            continue;
        // Only buttons that touches held at the last call are released, so going from three
        // fingers to one releases 1 and 2. Other buttons keep the state something else gave them.
        if (button < active)
            input->SetKeyState(kMouseButtonKeyCode + i, true);
        else if (button < s_Emulation.previousActiveCount)
            input->SetKeyState(kMouseButtonKeyCode + i, false);
    }
    s_Emulation.previousActiveCount = active;

    TouchInfo touches[kMaxTouchCount];
    const uint32_t count = CollectTouches(touches, kMaxTouchCount);
    Vector2f sum;
    for (uint32_t i = 0; i < count; ++i)
        sum += touches[i].screenPosition;
    // Without touches the mouse stays where the last finger left it.
    if (count > 0)
    {
        const Vector2f average = sum * (1.0F / static_cast<float>(count));
        input->MousePosition() = average;
        // The delta follows the average, so a change in the number of fingers moves the pointer
        // too: a finger at x 100 joined by one at 300 gives 200, a delta of 100.
        input->MouseDelta() = average - s_Emulation.previousPosition;
        input->MouseScrollDelta() = Vector2f();
        s_Emulation.previousPosition = average;
    }
    PostEmulatedMouseEvents(down[0], down[1], down[2]);
}

void PostEmulatedMouseEvents(bool button0Down, bool button1Down, bool button2Down)
{
    const InputManager* input = InputManager::Get();
    if (input == nullptr)
        return;
    const Vector2f& delta = input->GetMouseDelta();
    const Vector2f& scroll = input->GetMouseScrollDelta();
    // Squared lengths are compared with a squared threshold, which avoids a square root.
    if (delta.x * delta.x + delta.y * delta.y + scroll.x * scroll.x + scroll.y * scroll.y > kMinimumMovementSquared)
    {
        NativeEvent event = MakeEmulatedMouseEvent();
        event.type = kEventMouseMove;
        event.button = 0;
        // A drag needs the button down both now and at the last call, so the movement that comes
        // with a press is still a plain move, queued ahead of the press. With both buttons held,
        // button 1 wins.
        if (button0Down && s_Emulation.previousButton0Down)
            event.type = kEventMouseDrag;
        if (button1Down && s_Emulation.previousButton1Down)
        {
            event.type = kEventMouseDrag;
            event.button = 1;
        }
        Post(event);
    }
    if (button0Down != s_Emulation.previousButton0Down)
    {
        PostEmulatedButtonEvent(0, button0Down);
        // Stored only after the drag test above has used the old value; each change then posts one
        // event.
        s_Emulation.previousButton0Down = button0Down;
    }
    if (button1Down != s_Emulation.previousButton1Down)
    {
        PostEmulatedButtonEvent(1, button1Down);
        s_Emulation.previousButton1Down = button1Down;
    }
}

void PostEmulatedButtonEvent(int button, bool down)
{
    NativeEvent event = MakeEmulatedMouseEvent();
    event.button = button;
    event.type = down ? kEventMouseDown : kEventMouseUp;
    Post(event);
    if (!down)
    {
        // Each release is followed by a second one far outside any screen, built from a default
        // event so that it carries none of the touch's delta or click count.
        NativeEvent away;
        away.type = kEventMouseUp;
        away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
        Post(away);
    }
}

NativeEvent MakeEmulatedMouseEvent()
{
    NativeEvent event;
    const InputManager* input = InputManager::Get();
    if (input == nullptr)
        return event;
    const ScreenManager* screen = ScreenManager::Get();
    const float screenHeight = screen != nullptr ? static_cast<float>(screen->ScreenHeight()) : 0.0F;
    const Vector2f& position = input->GetMousePosition();
    // Flips the vertical axis: on a screen 480 high, y 100 becomes 380.
    event.mousePosition = Vector2f(position.x, screenHeight - position.y);
    event.mouseDelta = input->GetMouseDelta();
    event.pressure = 1.0F;
    event.clickCount = 1;
    // The first touches of the frame, as many as are still down.
    TouchInfo touches[kMaxTouchCount];
    // The limit keeps the count within the array. The highest tap count among these touches wins,
    // so taps of 1 and 2 give a click count of 2, and it never falls below 1.
    const uint32_t looked = CollectTouches(touches, std::min<uint32_t>(CountTouchesDown(), kMaxTouchCount));
    for (uint32_t i = 0; i < looked; ++i)
        event.clickCount = std::max(event.clickCount, touches[i].tapCount);
    return event;
}
