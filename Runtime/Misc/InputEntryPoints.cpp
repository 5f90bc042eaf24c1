// The shell's input entry points: thin forwards into the touch table, the
// sensor stores and the InputManager.
#include "Runtime/Core/Math.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Misc/SensorStores.h"
#include "Runtime/Misc/TouchTable.h"

namespace
{
void HandTouchesToTable(const UITouchSet* touches, const UIEvent* event)
{
    static const UITouchSet kNoTouches;
    UpdateTouchTable(touches != nullptr ? *touches : kNoTouches, event != nullptr ? event->allTouches : kNoTouches);
}
} // namespace

void EngineTouchesBegan(const UITouchSet* touches, const UIEvent* event)
{
    HandTouchesToTable(touches, event);
}

void EngineTouchesMoved(const UITouchSet* touches, const UIEvent* event)
{
    HandTouchesToTable(touches, event);
}

void EngineTouchesEnded(const UITouchSet* touches, const UIEvent* event)
{
    HandTouchesToTable(touches, event);
}

void EngineTouchesCancelled(const UITouchSet* touches, const UIEvent* event)
{
    HandTouchesToTable(touches, event);
}

void EngineSetViewTouchMode(UIView* view, int32_t mode)
{
    SetTouchViewMode(view, mode);
}

void EngineForgetView(UIView* view)
{
    ForgetTouchView(view);
}

void EngineQueueAcceleration(float x, float y, float z, double timestamp)
{
    QueueAccelerationSample(Vector3f(x, y, z), timestamp);
}

void EngineSetJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    if (InputManager* input = InputManager::Get())
        input->SetJoystickAxis(joystick, axis, value);
}

void EngineSetJoystickButton(int32_t keyCode, int32_t pressed)
{
    if (InputManager* input = InputManager::Get())
        input->SetKeyState(keyCode, pressed != 0);
}

int32_t EngineKeyCodeFromName(const char* name)
{
    return name != nullptr ? KeyCodeFromName(name) : 0;
}
