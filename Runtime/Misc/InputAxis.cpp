#include "Runtime/Misc/InputAxis.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr FieldMetaFlags kShownFieldMetaFlags = 0x800;
constexpr int32_t kInputAxisLayoutVersion = 3;

float MouseSource(const InputManager& input, int32_t axis)
{
    switch (axis)
    {
        case 0: return input.GetMouseDelta().x;
        case 1: return input.GetMouseDelta().y;
        case 3: return input.GetMouseScrollDelta().x;
        default: return input.GetMouseScrollDelta().y;
    }
}

float DeadZoned(float v, float dead)
{
    // A dead zone below 0 is none: the formula below would move a stick at rest.
    if (dead < 0.0f)
        dead = 0.0f;
    if (v > 1.0f)
        return 1.0f;
    if (v < -1.0f)
        return -1.0f;
    if (-dead < v && v < dead)
        return 0.0f;
    return v > 0.0f ? (v - dead) / (1.0f - dead) : (v + dead) / (1.0f - dead);
}

// Key names in the data, key codes in memory. An unknown or empty name is no key.
template<class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name)
{
    std::string text;
    if constexpr (TransferFunction::kIsWriting)
        text = KeyCodeToName(code);
    TransferTemporaryValue(transfer, text, name, kShownFieldMetaFlags);
    if constexpr (TransferFunction::kIsReading)
        code = KeyCodeFromName(text);
}
} // namespace

void InputAxis::ApplyGravity(float deltaTime)
{
    if (gravity == 0.0f)
        return;
    const float step = gravity * deltaTime;
    if (value > 0.0f)
        value = std::max(0.0f, value - step);
    else if (value < 0.0f)
        value = std::min(0.0f, value + step);
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // Undo the negation stored by the previous update.
    if (invert)
        value = -value;

    if (type == kJoystickAxis)
    {
        rawValue = input.GetJoystickAxis(joyNum, axis);
        value = DeadZoned(sensitivity * rawValue, dead);
    }
    else if (type == kMouseMovement)
    {
        rawValue = MouseSource(input, axis);
        value = sensitivity * rawValue;
    }
    else if (type == kKeyOrButton)
    {
        const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        rawValue = 0;
        if (positive && negative)
        {
            // Both held: the axis keeps its level.
        }
        else if (positive)
        {
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                value += sensitivity * deltaTime;
                if (value < 0.0f)
                    value += gravity * deltaTime;
            }
            value = std::min(value, 1.0f);
            rawValue = 1.0f;
        }
        else if (negative)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= sensitivity * deltaTime;
                if (value > 0.0f)
                    value -= gravity * deltaTime;
            }
            value = std::max(value, -1.0f);
            rawValue = -1.0f;
        }
        else
            ApplyGravity(deltaTime);
        // Speeds below 0 or without bound in the data would carry the axis
        // past its range.
        value = std::clamp(value, -1.0f, 1.0f);
    }

    // A NaN in the data (or a dead zone of 1 at full deflection) would
    // otherwise stick: no later step brings a NaN back. A mouse axis scaled
    // past any float (an endless sensitivity in the data) moves nowhere
    // either: scripts would carry the infinity into transforms as NaN.
    if (!std::isfinite(value))
        value = 0.0f;

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(kInputAxisLayoutVersion);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, negativeButton, "negativeButton");
    TransferKeyName(transfer, positiveButton, "positiveButton");
    TransferKeyName(transfer, altNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", kShownFieldMetaFlags);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.AlignTo4();
    transfer.Transfer(type, "type", kShownFieldMetaFlags);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}
ORVEL_INSTANTIATE_TRANSFER(InputAxis);
