#pragma once
// The contact flags of the body's last step and the angle of the ground it
// met on a slope.
#include "Platform/ScriptRuntime/ScriptObject.h"

class MoverState : public System::Object
{
public:
    bool hitRight = false;
    bool hitLeft = false;
    bool hitAbove = false;
    bool hitBelow = false;
    bool descendingSlope = false;
    bool climbingSlope = false;
    float groundAngle = 0.0F;

    bool get_IsOnGround() const { return hitBelow; }
    bool get_AnyContact() const { return hitRight || hitLeft || hitAbove || hitBelow; }
    void Clear()
    {
        hitRight = hitLeft = hitAbove = hitBelow = descendingSlope = climbingSlope = false;
        groundAngle = 0.0F;
    }
    // "right left above below descending climbing angle" as 0/1 flags.
    Durnex::Ref<System::String> ToString() override;
};
