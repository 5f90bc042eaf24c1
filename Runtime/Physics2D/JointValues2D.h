#pragma once
// The value records of the 2D joint kinds, as their data files hold them,
// and the repair every loaded joint value goes through.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

// Clamped into [low, high]; NaN, which every clamp lets through and the
// library's limit checks would trip on, takes the field's default.
inline float RepairedJointValue(float value, float low, float high, float fallback)
{
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

// Whether every value is finite: a joint setter refuses a value that is not
// (with an error, the old value kept), as the library would turn it into NaN poses.
inline bool AreFiniteJointValues(std::initializer_list<float> values)
{
    for (const float value : values)
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

constexpr float kJointValueLimit = 1000000.0f;
// The distance and spring joints' length: new, and the shortest they keep.
constexpr float kDefaultJointDistance = 1.0f;
constexpr float kMinimumJointDistance = 0.005f;
constexpr float kDefaultMaximumMotorForce = 10000.0f;

struct JointMotor2D
{
    // Degrees per second (the slider's speed is converted the same way).
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = kDefaultMaximumMotorForce;

    static const char* TypeName() { return "JointMotor2D"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
    void Repair()
    {
        m_MotorSpeed = RepairedJointValue(m_MotorSpeed, -kJointValueLimit, kJointValueLimit, 0.0f);
        m_MaximumMotorForce = RepairedJointValue(m_MaximumMotorForce, 0.0f, kJointValueLimit, kDefaultMaximumMotorForce);
    }
};

struct JointAngleLimit2D
{
    // Degrees.
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;

    static const char* TypeName() { return "JointAngleLimit2D"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;

    static const char* TypeName() { return "JointTranslationLimits2D"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

struct JointSuspension2D
{
    float m_DampingRatio = 0.7f;
    // Hz.
    float m_Frequency = 2.0f;
    // Degrees: the suspension axis in body A's frame.
    float m_Angle = 90.0f;

    static const char* TypeName() { return "JointSuspension2D"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 12;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetLayoutVersion(2);
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_Angle, "m_Angle");
    }
};

// Box2D's joint definitions take ordered limits.
inline void OrderLimits(float& lower, float& upper)
{
    if (lower > upper)
        std::swap(lower, upper);
}

// The effective spring stiffness and damping that make a soft constraint of
// `frequency` Hz and `dampingRatio` on a mass of `mass` along its axis.
struct SpringCoefficients
{
    float stiffness;
    float damping;
};
inline SpringCoefficients SpringFromFrequency(float mass, float frequency, float dampingRatio)
{
    const float omega = 2.0f * 3.1415927f * frequency;
    return {mass * omega * omega, 2.0f * mass * dampingRatio * omega};
}
