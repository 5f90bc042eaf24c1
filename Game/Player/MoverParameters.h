#pragma once
// The tunables of the hero's body: speed limits, the climbable slope, gravity
// and the jump rules and heights. Scenes store one as the body's base set;
// parameter zones hold others.
#include <cfloat>
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

// When a ground jump is allowed.
enum class JumpRule : int32_t
{
    GroundOnly = 0, // needs ground contact
    Anytime = 1,    // needs the jump cooldown to have run out
};

// 0: one jump in the air; any other value: none.
enum class DoubleJumpRule : int32_t
{
    OneAirJump = 0,
};

class MoverParameters : public System::Object
{
public:
    OrvelEngine::Vector2 speedLimit{FLT_MAX, FLT_MAX};
    float maxSlopeAngle = 30.0F;
    float gravity = -50.0F;
    JumpRule jumpRule = JumpRule::GroundOnly;
    DoubleJumpRule doubleJumpRule = DoubleJumpRule::OneAirJump;
    float jumpInterval = 0.25F;
    float jumpHeight = 3.0F;
    float doubleJumpHeight = 2.0F;
};

// A trigger that swaps in its own tunables while the body is inside.
class MoverParameterZone : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<MoverParameters> parameters;
};
