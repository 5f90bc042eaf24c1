#pragma once
#include <cstdint>
#include <string>

class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuilder;
class InputManager;

// One named input axis: keys that drive it towards +1 or -1, a mouse
// movement or a joystick axis. In memory the four buttons are key codes; in
// the serialized form they are key names.
struct InputAxis
{
    enum Type : int32_t
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    std::string m_Name;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    // 0 = any joystick, 1-11 = that joystick.
    int32_t joyNum = 0;
    int32_t type = kKeyOrButton;
    float value = 0;
    float rawValue = 0;
    int32_t axis = 0;
    float gravity = 0;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

    // One frame's step with the frame's delta time.
    void Update(const InputManager& input, float deltaTime);
    // Moves a key axis back towards 0 without crossing it.
    void ApplyGravity(float deltaTime);
    // What the raw query reports: rawValue of a key axis, else value.
    float RawOrValue() const { return type == kKeyOrButton ? rawValue : value; }
    // What the axis query reports.
    float AxisValue() const { return value; }

    static const char* TypeName() { return "InputAxis"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 56;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
