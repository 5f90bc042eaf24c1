// The shell's game controllers: the framework is looked for once at process
// entry, and each polled frame reads every attached controller into the
// engine as joystick j = index + 1 (axes and numbered buttons, the pause
// button as button 0 for one poll per press), except those plugged in by
// software, whose joysticks the recorded input drives.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include "Classes/Orvel/MotionSensors.h"
#include "Platform/DeviceInput/GameControllerFramework.h"
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/GameControllerNames.h"

namespace
{
struct ControllerState
{
    // Null both before the load and after a load that found nothing; the flag below tells the two
    // apart.
    GameControllerFramework* framework = nullptr;
    bool tried = false;
    // One flag per place in the controller list, raised by the pause handler and lowered by the
    // next poll. Controllers from the fifth place on have none.
    std::array<bool, 4> pauseFlags{};
};
ControllerState& State()
{
    static ControllerState s_State;
    return s_State;
}

// Gives null for a missing framework and for an empty list alike, so a caller needs one test. The
// pointer leads to the framework's own list, not to a copy.
const std::vector<GameController*>* CurrentControllers()
{
    GameControllerFramework* framework = State().framework;
    if (framework == nullptr || framework->Controllers().empty())
        return nullptr;
    return &framework->Controllers();
}

// Only notes the event, under the controller's place in the list; the button itself is reported by
// OrvelPollGameControllers.
void OrvelControllerPausedHandler(GameController& controller)
{
    const std::vector<GameController*>* controllers = CurrentControllers();
    if (controllers == nullptr)
        return;
    const auto found = std::find(controllers->begin(), controllers->end(), &controller);
    // For a controller that is not in the list this equals the list's size. With two controllers
    // that is 2, which passes the limit of four, so the test against end() is needed as well.
    const auto index = found - controllers->begin();
    if (found != controllers->end() && index < 4)
        State().pauseFlags[static_cast<size_t>(index)] = !State().pauseFlags[static_cast<size_t>(index)];
}

const GameControllerNameSource kNameSource = {&OrvelGameControllerCount, &OrvelGameControllerName};
} // namespace

void OrvelLoadGameControllerFramework()
{
    ControllerState& state = State();
    if (state.tried)
        return;
    // Set before the load, so a failed load is remembered too and later calls do not repeat it.
    state.tried = true;
    state.framework = GameControllerFramework::Load();
    // Installed even when nothing was loaded: the count is then 0 and the names read "unknown".
    SetGameControllerNameSource(&kNameSource);
}

int32_t OrvelGameControllerCount()
{
    GameControllerFramework* framework = State().framework;
    return framework != nullptr ? static_cast<int32_t>(framework->Controllers().size()) : 0;
}

// Writes a terminated name into the buffer, or nothing at all when there is no room for even the
// terminator.
void OrvelGameControllerName(int32_t index, char* buffer, int32_t bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return;
    GameControllerFramework* framework = State().framework;
    if (framework == nullptr || index < 0 || static_cast<size_t>(index) >= framework->Controllers().size())
    {
        std::snprintf(buffer, static_cast<size_t>(bufferSize), "%s", "unknown");
        return;
    }
    const GameController& controller = *framework->Controllers()[static_cast<size_t>(index)];
    const std::string vendor = controller.VendorName();
    // A vendor name containing "Forwarded" decides first, so such a controller reads "unknown"
    // even if it reports being attached.
    const char* connection = vendor.find("Forwarded") != std::string::npos ? "unknown"
                             : controller.IsAttachedToDevice()               ? "wired"
                                                                             : "wireless";
    char text[256];
    const char* profile = controller.HasExtendedProfile() ? "extended" : "basic";
    // Index 0 with the extended profile and no cable gives "[extended,wireless] joystick 1 by ",
    // and the vendor name follows. The number is one-based, like the joysticks of the poll.
    const int length = std::snprintf(text, sizeof(text), "[%s,%s] joystick %d by ", profile, connection, index + 1);
    // A negative length, snprintf's sign of failure, would turn into a huge size here, so it is
    // raised to 0.
    const std::string name = std::string(text, static_cast<size_t>(std::max(length, 0))) + vendor;
    // Cut to the buffer, never inside a character: a name ending in part of
    // one is no text, and scripts would get an empty name instead.
    const size_t room = static_cast<size_t>(bufferSize) - 1;
    const size_t kept = name.size() <= room ? name.size() : Utf8LetterBoundary(name.c_str(), room);
    std::memcpy(buffer, name.data(), kept);
    buffer[kept] = '\0';
}

// Sends the state under two key names, with and without the joystick's number: button 14 of
// joystick 2 sets "joystick 2 button 14" and "joystick button 14".
void OrvelReportJoystickButton(int32_t joystick, int32_t button, bool pressed)
{
    char name[128];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    EngineSetJoystickButton(EngineKeyCodeFromName(name), pressed ? 1 : 0);
    std::snprintf(name, sizeof(name), "joystick button %d", button);
    EngineSetJoystickButton(EngineKeyCodeFromName(name), pressed ? 1 : 0);
}

bool OrvelAttachVirtualController()
{
    GameControllerFramework* framework = State().framework;
    return framework != nullptr && framework->AttachVirtualController("Recorded Controller");
}

bool OrvelDetachVirtualController()
{
    GameControllerFramework* framework = State().framework;
    return framework != nullptr && framework->DetachVirtualController();
}

// Does nothing until OrvelLoadGameControllerFramework has found a framework. Runs once per polled
// frame, and each call lowers the pause flags it has reported.
void OrvelPollGameControllers()
{
    GameControllerFramework* framework = State().framework;
    if (framework == nullptr)
        return;
    framework->Update();
    // The count is asked anew after each controller: a handler may change it.
    for (size_t i = 0; i < framework->Controllers().size(); ++i)
    {
        GameController& controller = *framework->Controllers()[i];
        const int32_t j = static_cast<int32_t>(i) + 1;
        if (!controller.HasPauseHandler())
            controller.SetPauseHandler(&OrvelControllerPausedHandler);
        // A software controller only stands for one being connected: its
        // joystick's axes and buttons are the recorded input's, which its
        // own resting state must not overwrite.
        if (framework->IsVirtual(controller))
            continue;
        if (controller.HasExtendedProfile())
        {
            EngineSetJoystickAxis(j, 0, controller.LeftThumbstickX());
            // The vertical axes change sign on their way to the engine: a reading of 0.5 arrives
            // as -0.5. The direction pad below follows the same rule.
            EngineSetJoystickAxis(j, 1, -controller.LeftThumbstickY());
            EngineSetJoystickAxis(j, 2, controller.RightThumbstickX());
            EngineSetJoystickAxis(j, 3, -controller.RightThumbstickY());
        }
        else
        {
            // Without the extended profile the direction pad stands in for the left stick on axes
            // 0 and 1, and axes 2 and 3 are not written. The pad is also reported as buttons 4 to
            // 7 for both profiles.
            EngineSetJoystickAxis(j, 0, controller.DirectionPadX());
            EngineSetJoystickAxis(j, 1, -controller.DirectionPadY());
        }
        OrvelReportJoystickButton(j, 4, controller.DirectionPadUp());
        OrvelReportJoystickButton(j, 5, controller.DirectionPadRight());
        OrvelReportJoystickButton(j, 6, controller.DirectionPadDown());
        OrvelReportJoystickButton(j, 7, controller.DirectionPadLeft());
        OrvelReportJoystickButton(j, 14, controller.ButtonA());
        OrvelReportJoystickButton(j, 13, controller.ButtonB());
        OrvelReportJoystickButton(j, 12, controller.ButtonY());
        OrvelReportJoystickButton(j, 15, controller.ButtonX());
        OrvelReportJoystickButton(j, 8, controller.LeftShoulder());
        OrvelReportJoystickButton(j, 9, controller.RightShoulder());
        if (controller.HasExtendedProfile())
        {
            OrvelReportJoystickButton(j, 10, controller.LeftTriggerPressed());
            OrvelReportJoystickButton(j, 11, controller.RightTriggerPressed());
        }
        // Read and lowered in one go, so a raised flag shows button 0 down in this poll and up in
        // the next. From the fifth controller on the button is reported as up.
        bool paused = false;
        if (i < State().pauseFlags.size())
        {
            paused = State().pauseFlags[i];
            State().pauseFlags[i] = false;
        }
        OrvelReportJoystickButton(j, 0, paused);
    }
}
