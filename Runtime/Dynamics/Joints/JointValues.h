/*
 * Holds the settings records as plain numbers with defaults. Each describes itself through a type
 * name, a flag saying that it holds no object references, and a Transfer template that hands its
 * fields to whatever transfer type the caller passes. The sequence of those calls is the order in
 * which a transfer meets the fields, so moving or adding one can change the stored layout.
 */
#pragma once
#include <cstdint>
#include "Runtime/Dynamics/PhysicsFieldFlags.h"

// The serialized records the joints and the wheel share.

// Angle limits of a hinge, in degrees; the hardness values are never stored
// and reach the kit as 0, where every hinge limit holds hard.
struct JointLimits
{
    static const char* TypeName() { return "JointLimits"; }
    // Holds as long as the fields are plain numbers; a record that gains an object reference has
    // to change this.
    static constexpr bool kMayHoldReferences = false;
    float min = 0.0F;
    float minBounce = 0.0F;
    float minLimitHardness = 0.0F;
    float max = 0.0F;
    float maxBounce = 0.0F;
    float maxLimitHardness = 0.0F;

    // The order is not that of the declaration: both angles come first, then both bounces. The
    // hardness fields are left out, so a load does not touch them.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", dynamics_transfer::kNotEditableFlags);
        transfer.Transfer(max, "max", dynamics_transfer::kNotEditableFlags);
        transfer.Transfer(minBounce, "minBounce", dynamics_transfer::kNotEditableFlags);
        transfer.Transfer(maxBounce, "maxBounce", dynamics_transfer::kNotEditableFlags);
    }
};

// A spring towards a target: an angle in degrees for a hinge, a position for a wheel's suspension.
struct JointSpring
{
    static const char* TypeName() { return "JointSpring"; }
    static constexpr bool kMayHoldReferences = false;
    float spring = 0.0F;
    float damper = 0.0F;
    // With the default spring and damper of 0, this target has no strength behind it.
    float targetPosition = 0.0F;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", dynamics_transfer::kNotEditableFlags);
        transfer.Transfer(damper, "damper", dynamics_transfer::kNotEditableFlags);
        transfer.Transfer(targetPosition, "targetPosition", dynamics_transfer::kNotEditableFlags);
    }
};

// A motor towards a speed in degrees per second.
struct JointMotor
{
    static const char* TypeName() { return "JointMotor"; }
    static constexpr bool kMayHoldReferences = false;
    float targetVelocity = 0.0F;
    float force = 0.0F;
    int32_t freeSpin = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", dynamics_transfer::kNotEditableFlags);
        // Unlike the velocity above, the force is passed without flags.
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", 0x100);
    }
};

// One limit value with its own bounce, spring and damper. Unlike JointLimits it describes a single
// bound, so a range needs two of these records.
struct SoftJointLimit
{
    static const char* TypeName() { return "SoftJointLimit"; }
    static constexpr bool kMayHoldReferences = false;
    float limit = 0.0F;
    float bounciness = 0.0F;
    float spring = 0.0F;
    float damper = 0.0F;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", dynamics_transfer::kNotEditableFlags);
        transfer.Transfer(bounciness, "bounciness", dynamics_transfer::kNotEditableFlags);
        transfer.Transfer(spring, "spring", dynamics_transfer::kNotEditableFlags);
        transfer.Transfer(damper, "damper", dynamics_transfer::kNotEditableFlags);
    }
};

struct JointDrive
{
    static const char* TypeName() { return "JointDrive"; }
    static constexpr bool kMayHoldReferences = false;
    int32_t mode = 0; // 0 none, 1 position, 2 velocity, 3 both
    float positionSpring = 0.0F;
    float positionDamper = 0.0F;
    // The largest finite float, so a drive is in effect uncapped until a smaller value is set.
    float maximumForce = 3.4028235e38F;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is announced before any field, so the transfer knows it when the first field
        // arrives. A change to the fields below has to take this number into account.
        transfer.SetLayoutVersion(2);
        transfer.Transfer(mode, "mode", dynamics_transfer::kNotEditableFlags);
        transfer.Transfer(positionSpring, "positionSpring", dynamics_transfer::kNotEditableFlags);
        transfer.Transfer(positionDamper, "positionDamper", dynamics_transfer::kNotEditableFlags);
        transfer.Transfer(maximumForce, "maximumForce", dynamics_transfer::kNotEditableFlags);
    }
};

// A tire's force over its slip.
struct WheelFrictionCurve
{
    static const char* TypeName() { return "WheelFrictionCurve"; }
    static constexpr bool kMayHoldReferences = false;
    // The defaults describe a curve that reaches 0.02 at slip 1 and has dropped to half of that,
    // 0.01, at slip 2.
    float extremumSlip = 1.0F;
    float extremumValue = 0.02F;
    float asymptoteSlip = 2.0F;
    float asymptoteValue = 0.01F;
    float stiffnessFactor = 1000000.0F;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip");
        transfer.Transfer(extremumValue, "extremumValue");
        transfer.Transfer(asymptoteSlip, "asymptoteSlip");
        transfer.Transfer(asymptoteValue, "asymptoteValue");
        transfer.Transfer(stiffnessFactor, "stiffnessFactor");
    }
};
