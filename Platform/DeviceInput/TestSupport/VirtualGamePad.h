/*
 * Attaches a virtual SDL joystick whose masks name the buttons and axes it has, so SDL can treat
 * it as a game controller. The constructor builds two lists that fix each control's device index,
 * then attaches and opens the device. The setters look a control up in those lists and write to
 * the opened joystick. The destructor closes the joystick, detaches the device and then releases
 * the subsystem.
 */
#pragma once
// A game controller attached through SDL's virtual joysticks, for tests of
// the game-controller framework and its users: the extended kind has both
// sticks and triggers, the basic kind only the direction pad, face and
// shoulder buttons. Values set here are seen at the framework's next update.
#include <SDL2/SDL.h>
#include <cstdint>
#include <vector>

class VirtualGamePad
{
public:
    VirtualGamePad(bool extended, const char* name)
    {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        // Kept in ascending enum order, because SDL numbers a virtual pad's buttons by walking the
        // mask's bits upward. START has enum value 6 but is fifth here, so it is device button 4.
        m_Buttons = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
                     SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                     SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                     SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
        if (extended)
            m_Axes = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
                      SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
        else
            m_Axes = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY};
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = static_cast<Uint16>(m_Axes.size());
        desc.nbuttons = static_cast<Uint16>(m_Buttons.size());
        // Each enum value becomes one bit: DPAD_UP is 11, so it sets 0x800.
        for (int button : m_Buttons)
            desc.button_mask |= 1u << button;
        for (int axis : m_Axes)
            desc.axis_mask |= 1u << axis;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        // Device indices shift as joysticks come and go, so the instance ID is what gets kept.
        m_Instance = index >= 0 ? SDL_JoystickGetDeviceInstanceID(index) : -1;
        m_Joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }
    ~VirtualGamePad()
    {
        if (m_Joystick != nullptr)
        {
            SDL_JoystickClose(m_Joystick);
            // The index from attaching may have changed by now, so the device is found again by
            // its instance ID.
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == m_Instance)
                    SDL_JoystickDetachVirtual(i);
        }
        // SDL counts subsystem users; this balances the constructor's call even when attaching
        // failed.
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // A copy would close and detach the same joystick a second time.
    VirtualGamePad(const VirtualGamePad&) = delete;
    VirtualGamePad& operator=(const VirtualGamePad&) = delete;

    bool Attached() const { return m_Joystick != nullptr; }
    void SetButton(SDL_GameControllerButton button, bool pressed)
    {
        // A button the pad was not built with matches nothing and is ignored.
        for (size_t i = 0; i < m_Buttons.size(); ++i)
            if (m_Buttons[i] == button)
                SDL_JoystickSetVirtualButton(m_Joystick, static_cast<int>(i), pressed ? 1 : 0);
    }
    // -1..1 (triggers 0..1).
    void SetAxis(SDL_GameControllerAxis axis, float value)
    {
        // The value is scaled and truncated without clamping, so it must stay in range: 0.5
        // becomes 16383.
        for (size_t i = 0; i < m_Axes.size(); ++i)
            if (m_Axes[i] == axis)
                SDL_JoystickSetVirtualAxis(m_Joystick, static_cast<int>(i), static_cast<Sint16>(value * 32767.0F));
    }

private:
    std::vector<int> m_Buttons;
    std::vector<int> m_Axes;
    SDL_JoystickID m_Instance = -1;
    SDL_Joystick* m_Joystick = nullptr;
};
