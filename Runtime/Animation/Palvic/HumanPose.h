#pragma once
#include "Runtime/Animation/Palvic/Float4.h"

namespace palvic
{
// One IK goal: where it is and how strongly position and rotation pull.
struct HumanGoal
{
    static const char* TypeName() { return "HumanGoal"; }
    static constexpr bool kMayHoldReferences = false;

    xform m_X;
    float m_WeightT = 0;
    float m_WeightR = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct HandPose
{
    static const char* TypeName() { return "HandPose"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr int kDoFCount = 20;

    xform m_GrabX;
    float m_DoFArray[kDoFCount] = {};
    float m_Override = 0;
    float m_CloseOpen = 0;
    float m_InOut = 0;
    float m_Grab = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A body in muscle space: root, look-at, the four goals (left foot, right
// foot, left hand, right hand), both hands and the 52 body muscles. A new
// pose has identity transforms and every number 0.
struct HumanPose
{
    static const char* TypeName() { return "HumanPose"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr int kGoalCount = 4;
    static constexpr int kDoFCount = 52;

    xform m_RootX;
    float4 m_LookAtPosition{0, 0, 0, 0};
    float4 m_LookAtWeight{0, 0, 0, 0};
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kDoFCount] = {};

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
} // namespace palvic
