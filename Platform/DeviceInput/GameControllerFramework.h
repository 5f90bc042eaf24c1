#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

// One attached game controller as the game-controller framework shows it.
// Values are read as the framework last updated them: sticks and the
// direction pad -1..1 with y up, buttons pressed or not.
class GameController
{
public:
    using PauseHandler = std::function<void(GameController& controller)>;

    // Both thumbsticks and both triggers: the extended gamepad profile;
    // otherwise only the basic one (direction pad, face and shoulder buttons).
    bool HasExtendedProfile() const;
    std::string VendorName() const;
    // Wired to the device (as opposed to a wireless one).
    bool IsAttachedToDevice() const;

    float LeftThumbstickX() const;
    float LeftThumbstickY() const;
    float RightThumbstickX() const;
    float RightThumbstickY() const;
    float DirectionPadX() const;
    float DirectionPadY() const;
    bool DirectionPadUp() const;
    bool DirectionPadRight() const;
    bool DirectionPadDown() const;
    bool DirectionPadLeft() const;
    bool LeftShoulder() const;
    bool RightShoulder() const;
    bool LeftTriggerPressed() const;
    bool RightTriggerPressed() const;
    bool ButtonA() const;
    bool ButtonB() const;
    bool ButtonX() const;
    bool ButtonY() const;

    // Runs on each press of the controller's pause (start) button.
    bool HasPauseHandler() const { return static_cast<bool>(m_PauseHandler); }
    void SetPauseHandler(PauseHandler handler) { m_PauseHandler = std::move(handler); }

    ~GameController();

private:
    friend class GameControllerFramework;
    explicit GameController(void* sdlController);
    float Axis(int axis) const;
    bool Button(int button) const;

    void* m_Controller;  // SDL_GameController
    int32_t m_InstanceId; // SDL joystick instance
    PauseHandler m_PauseHandler;
};

// The game-controller framework, over SDL2's game controllers. Main thread only.
class GameControllerFramework
{
public:
    // The framework, started once; null where SDL's game controllers cannot
    // start (the application still runs without controllers).
    static GameControllerFramework* Load();
    ~GameControllerFramework();

    // Reads the controllers' new state, runs the pause handlers of presses
    // since the last update, and picks up attached and detached controllers.
    void Update();
    // The attached controllers, in the platform's order; valid until the
    // next update.
    const std::vector<GameController*>& Controllers() const { return m_List; }

    // A controller plugged in by software (SDL's virtual joysticks), for
    // recorded runs: attached, it is picked up at the next update like a
    // real one; detached, it goes at the next update. False when SDL cannot
    // make one, or when there is none to detach.
    bool AttachVirtualController(const char* name);
    bool DetachVirtualController();
    // Whether the controller is one of those plugged in by software.
    bool IsVirtual(const GameController& controller) const;

private:
    GameControllerFramework() = default;
    static int OnEvent(void* framework, SDL_Event* event);
    void Refresh();

    std::vector<std::unique_ptr<GameController>> m_Open;
    std::vector<GameController*> m_List;
    std::vector<int32_t> m_PausePresses; // instance ids, in order
    std::vector<int32_t> m_Virtual;       // instance ids of the software controllers, oldest first
};
