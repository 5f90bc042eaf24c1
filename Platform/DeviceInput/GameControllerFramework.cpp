/*
 * Wraps SDL2 game controllers in objects that can be polled for sticks and buttons, and turns
 * start-button presses into pause callbacks. An SDL event watch only notes the instance id of the
 * controller pressed; Update later matches those ids to the open controllers and runs their
 * handlers. Refresh keeps the owning list in step with the devices SDL reports and rebuilds the
 * plain pointer list handed to callers. Software-made controllers take the same path as real ones,
 * with their ids remembered so that they can be recognised and detached.
 */
#include "Platform/DeviceInput/GameControllerFramework.h"
#include <SDL2/SDL.h>
#include <algorithm>

namespace
{
SDL_GameController* Sdl(void* controller)
{
    return static_cast<SDL_GameController*>(controller);
}
} // namespace

// Takes over an already opened SDL handle. The instance id is read once here, because it stays
// with the device while it is connected, whereas a device index can shift when others come or go.
GameController::GameController(void* sdlController)
    : m_Controller(sdlController), m_InstanceId(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Sdl(sdlController))))
{
}

GameController::~GameController()
{
    // The object is the handle's owner, so erasing it from m_Open is what closes the controller in
    // SDL.
    SDL_GameControllerClose(Sdl(m_Controller));
}

bool GameController::HasExtendedProfile() const
{
    SDL_GameController* controller = Sdl(m_Controller);
    // One horizontal axis stands for each stick. A controller lacking any of these four axes is
    // reported as basic.
    return SDL_GameControllerHasAxis(controller, SDL_CONTROLLER_AXIS_LEFTX) &&
           SDL_GameControllerHasAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX) &&
           SDL_GameControllerHasAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) &&
           SDL_GameControllerHasAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
}

std::string GameController::VendorName() const
{
    const char* name = SDL_GameControllerName(Sdl(m_Controller));
    // SDL may return null for the name, and building a std::string from null is undefined, so an
    // empty name is returned instead.
    return name != nullptr ? name : "";
}

bool GameController::IsAttachedToDevice() const
{
    // Only the wired level counts; a controller whose power level SDL does not know is reported as
    // not attached.
    return SDL_JoystickCurrentPowerLevel(SDL_GameControllerGetJoystick(Sdl(m_Controller))) == SDL_JOYSTICK_POWER_WIRED;
}

float GameController::Axis(int axis) const
{
    const int value = SDL_GameControllerGetAxis(Sdl(m_Controller), static_cast<SDL_GameControllerAxis>(axis));
    // SDL's axis range is lopsided, -32768 to 32767. Full left would give about -1.00003 without
    // the clamp, which brings it to -1.
    return std::clamp(static_cast<float>(value) / 32767.0F, -1.0F, 1.0F);
}

bool GameController::Button(int button) const
{
    return SDL_GameControllerGetButton(Sdl(m_Controller), static_cast<SDL_GameControllerButton>(button)) != 0;
}

// SDL's y axes grow downwards; the framework's grow upwards.
float GameController::LeftThumbstickX() const { return Axis(SDL_CONTROLLER_AXIS_LEFTX); }
// A stick pushed fully up reads -32768 in SDL, which Axis turns into -1 and the sign change into
// 1.
float GameController::LeftThumbstickY() const { return -Axis(SDL_CONTROLLER_AXIS_LEFTY); }
float GameController::RightThumbstickX() const { return Axis(SDL_CONTROLLER_AXIS_RIGHTX); }
float GameController::RightThumbstickY() const { return -Axis(SDL_CONTROLLER_AXIS_RIGHTY); }
float GameController::DirectionPadX() const
{
    // Opposite directions held together cancel: 1 - 1 gives 0.
    return (DirectionPadRight() ? 1.0F : 0.0F) - (DirectionPadLeft() ? 1.0F : 0.0F);
}
float GameController::DirectionPadY() const
{
    return (DirectionPadUp() ? 1.0F : 0.0F) - (DirectionPadDown() ? 1.0F : 0.0F);
}
bool GameController::DirectionPadUp() const { return Button(SDL_CONTROLLER_BUTTON_DPAD_UP); }
bool GameController::DirectionPadRight() const { return Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT); }
bool GameController::DirectionPadDown() const { return Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN); }
bool GameController::DirectionPadLeft() const { return Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT); }
bool GameController::LeftShoulder() const { return Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER); }
bool GameController::RightShoulder() const { return Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER); }
// A trigger counts as pressed from half way down.
bool GameController::LeftTriggerPressed() const { return Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) >= 0.5F; }
// SDL triggers run from 0 to 32767, so a raw 16384 gives just over 0.5 and is pressed, while 16383
// falls just short.
bool GameController::RightTriggerPressed() const { return Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >= 0.5F; }
bool GameController::ButtonA() const { return Button(SDL_CONTROLLER_BUTTON_A); }
bool GameController::ButtonB() const { return Button(SDL_CONTROLLER_BUTTON_B); }
bool GameController::ButtonX() const { return Button(SDL_CONTROLLER_BUTTON_X); }
bool GameController::ButtonY() const { return Button(SDL_CONTROLLER_BUTTON_Y); }

GameControllerFramework* GameControllerFramework::Load()
{
    // The lambda runs on the first call only, and its result is kept even when it is null: a
    // failed start is not tried again.
    static GameControllerFramework* s_Framework = [] () -> GameControllerFramework* {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            return nullptr;
        auto* framework = new GameControllerFramework();
        SDL_AddEventWatch(&GameControllerFramework::OnEvent, framework);
        // Filling the list now lets a caller see the controllers already plugged in before the
        // first Update.
        framework->Refresh();
        return framework;
    }();
    return s_Framework;
}

GameControllerFramework::~GameControllerFramework()
{
    // SDL finds a watch by both function and user pointer, so this pair must equal the one
    // registered in Load.
    SDL_DelEventWatch(&GameControllerFramework::OnEvent, this);
}

int GameControllerFramework::OnEvent(void* framework, SDL_Event* event)
{
    const SDL_Event& e = *event;
    // Only the press is recorded here, since SDL calls a watch while it is adding the event.
    // Handlers wait for Update, where the controller list is current.
    if (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_START)
        static_cast<GameControllerFramework*>(framework)->m_PausePresses.push_back(e.cbutton.which);
    return 1;
}

void GameControllerFramework::Update()
{
    // Polling makes SDL raise its button events, and the watch fills m_PausePresses from them. It
    // has to come before the presses are collected, or they would wait for another update.
    SDL_GameControllerUpdate();
    Refresh();
    // Nobody else reads controller events: they are taken off the queue here.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
    std::vector<int32_t> presses;
    // The swap leaves the member empty before any handler runs, so a press noted meanwhile goes to
    // the next update instead of growing the vector being walked.
    presses.swap(m_PausePresses);
    for (int32_t instance : presses)
    {
        for (GameController* controller : m_List)
        {
            // A press from a controller that Refresh has just removed matches nothing and is
            // dropped.
            if (controller->m_InstanceId != instance || !controller->m_PauseHandler)
                continue;
            // A copy runs: the handler may replace or drop itself (a
            // one-shot prompt), which must not free what is running.
            const GameController::PauseHandler handler = controller->m_PauseHandler;
            handler(*controller);
        }
    }
}

bool GameControllerFramework::AttachVirtualController(const char* name)
{
    // The basic profile: the direction pad, face, shoulder and start buttons and the left stick.
    const int buttons[] = {SDL_CONTROLLER_BUTTON_A,           SDL_CONTROLLER_BUTTON_B,
                           SDL_CONTROLLER_BUTTON_X,           SDL_CONTROLLER_BUTTON_Y,
                           SDL_CONTROLLER_BUTTON_START,       SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                           SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_DPAD_UP,
                           SDL_CONTROLLER_BUTTON_DPAD_DOWN,   SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                           SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 2;
    // The count, 11, and the mask below come from the same table, so adding a button there keeps
    // the two in agreement.
    desc.nbuttons = static_cast<Uint16>(sizeof(buttons) / sizeof(buttons[0]));
    for (int button : buttons)
        desc.button_mask |= 1u << button;
    // With no right stick or triggers, HasExtendedProfile returns false for this controller.
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_LEFTX) | (1u << SDL_CONTROLLER_AXIS_LEFTY);
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        return false;
    // The index returned by SDL is only a present position, so the lasting instance id is stored.
    m_Virtual.push_back(SDL_JoystickGetDeviceInstanceID(index));
    return true;
}

bool GameControllerFramework::IsVirtual(const GameController& controller) const
{
    return std::find(m_Virtual.begin(), m_Virtual.end(), controller.m_InstanceId) != m_Virtual.end();
}

bool GameControllerFramework::DetachVirtualController()
{
    if (m_Virtual.empty())
        return false;
    const int32_t instance = m_Virtual.back();
    // The newest goes first: after attaching A and then B, the first call takes B. The id is
    // forgotten before the search, so it is gone even when SDL no longer lists the device.
    m_Virtual.pop_back();
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
        if (SDL_JoystickGetDeviceInstanceID(index) == instance)
            return SDL_JoystickDetachVirtual(index) == 0;
    return false;
}

void GameControllerFramework::Refresh()
{
    // Detached controllers go; new ones open, in device order.
    m_Open.erase(std::remove_if(m_Open.begin(), m_Open.end(),
                                [](const std::unique_ptr<GameController>& controller) {
                                    // Erasing destroys the controller, which leaves its pointer in
                                    // m_List dangling until the clear below. Nothing may read
                                    // m_List in between.
                                    return !SDL_GameControllerGetAttached(Sdl(controller->m_Controller));
                                }),
                 m_Open.end());
    m_List.clear();
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index)
    {
        if (!SDL_IsGameController(index))
            continue;
        const int32_t instance = SDL_JoystickGetDeviceInstanceID(index);
        // A controller already open keeps its object, and with it the pause handler set on it and
        // its address.
        auto found = std::find_if(m_Open.begin(), m_Open.end(),
                                  [instance](const std::unique_ptr<GameController>& c) { return c->m_InstanceId == instance; });
        if (found == m_Open.end())
        {
            SDL_GameController* opened = SDL_GameControllerOpen(index);
            // A device that will not open is left out of both lists and tried again at the next
            // refresh.
            if (opened == nullptr)
                continue;
            m_Open.push_back(std::unique_ptr<GameController>(new GameController(opened)));
            // The push may have moved the vector's storage, so the iterator is set afresh to the
            // new last element.
            found = m_Open.end() - 1;
        }
        m_List.push_back(found->get());
    }
}
