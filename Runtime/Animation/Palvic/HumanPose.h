#pragma once
#include <cstdint>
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

// Which parts of a pose an operation touches: bit 0 the root, bits 1-52 the
// body muscles, bits 53-56 the goals, 57 and 58 the left and right hand's
// muscles; bit b is in word b / 32.
struct HumanPoseMask
{
    static const char* TypeName() { return "HumanPoseMask"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;

    static constexpr int kRootBit = 0;
    static constexpr int kFirstMuscleBit = 1;
    static constexpr int kFirstGoalBit = 53;
    static constexpr int kLeftHandBit = 57;
    static constexpr int kRightHandBit = 58;
    static constexpr uint32_t kFullWord1 = 0x07FFFFFF;

    uint32_t m_Words[2] = {0, 0};

    static HumanPoseMask Full() { return {{0xFFFFFFFFu, kFullWord1}}; }
    bool Test(int bit) const { return (m_Words[bit / 32] >> (bit % 32) & 1u) != 0; }
    void Set(int bit, bool on)
    {
        const uint32_t flag = 1u << (bit % 32);
        m_Words[bit / 32] = on ? m_Words[bit / 32] | flag : m_Words[bit / 32] & ~flag;
    }
    bool IsFull() const { return m_Words[0] == 0xFFFFFFFFu && m_Words[1] == kFullWord1; }

    // Streamed as its two words, "word0" and "word1".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The operations on poses treat transforms as transforms and muscles as
// plain numbers. Unless said otherwise they write the root, the four goal
// transforms and the muscles only: look-at, goal weights and the hands'
// grab transforms and four floats stay as they were.
void InitHandPose(HandPose& hand);
void InitHumanPose(HumanPose& pose);
// Identity root and goal transforms and zero muscles.
void ResetHumanPose(HumanPose& pose);
// The muscles always; root and goal transforms unless bit 0 of skipTransforms is set.
void CopyHumanPose(HumanPose& destination, const HumanPose& source, uint32_t skipTransforms);
// The selected parts; unselected muscles become 0 and unselected transforms identity.
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
// Transforms a · b, muscles a + b.
void AddHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b);
// Transforms b⁻¹ · a (unit scale), muscles a - b.
void SubtractHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b);
void WeightHumanPose(HumanPose& destination, const HumanPose& source, float weight);
// Left and right exchanged, in place.
void MirrorHumanPose(HumanPose& pose);
// The weighted sum; weight the poses leave free goes to identity rotations.
void BlendHumanPoses(HumanPose& destination, const HumanPose* poses, const float* weights, int count);
// The same over poses held apart.
void BlendHumanPoses(HumanPose& destination, const HumanPose* const* poses, const float* weights, int count);
void LerpHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight);
void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight);
// Both legs' muscles (18-33) selected.
bool HumanPoseMaskHasLegs(const HumanPoseMask& mask);
} // namespace palvic
