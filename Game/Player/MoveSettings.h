#pragma once
// The hero's run tunables, shared by reference: a surface zone swaps the
// controller's record for its own while the hero stands in it.
#include "Platform/ScriptRuntime/ScriptObject.h"

class MoveSettings : public System::Object
{
public:
    float maxSpeed = 6.0F;
    float groundAcceleration = 30.0F;
    float airAcceleration = 15.0F;
    float speedPenalty = 0.0F;

    float EffectiveSpeed() const { return maxSpeed - speedPenalty; }
};
