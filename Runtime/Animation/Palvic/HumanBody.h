#pragma once
#include <cstdint>
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/Float4.h"
#include "Runtime/Animation/Palvic/HumanPose.h"

// The fixed body vocabulary of a humanoid (bone, muscle, finger and phalanx
// names, which muscles turn which bone, default masses), the defaults of a
// Human, the driving of its skeleton from muscles, and the body measures.
namespace palvic
{
enum HumanBone
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kHumanBoneCount
};

constexpr int kFingerCount = 5;
constexpr int kPhalanxCount = 3;
constexpr int kFingerMuscleCount = 4;

// Names; none of these checks its index.
const char* GetFingerName(int finger);
const char* GetPhalanxName(int phalanx);
const char* GetFingerMuscleName(int muscle);
const char* GetBoneName(int bone);
const char* GetMuscleName(int muscle);

// The body muscle that drives component c (0 twist, 1 and 2 swings) of a
// bone, -1 for a component that is always 0.
int HumanBoneMuscle(int bone, int component);

void InitHand(Hand& hand);
void InitHuman(Human& human);

// The skeleton node of a human bone, -1 when the bone is missing.
int32_t HumanBoneNode(const Human& human, int bone);
// True when the human has a skeleton holding the bones the body measures and
// the IK read (hips, legs, feet, spine, head, arms, hands); the first time a
// human lacks one, the fault is logged.
bool HumanHasCoreBones(const Human& human);
// Faults reported once per human.
enum HumanFault
{
    kHumanLacksCoreBones,
    kHumanTargetNotFinite,
    kHumanFaultCount
};
// True the first time the fault is met on the human (safe from any worker).
bool FirstHumanReport(const Human& human, HumanFault fault);
// Whoever frees a human calls this first, so that a new human at its
// address is reported on its own.
void ForgetHumanReport(const Human* human);

// Missing neck, chest or shoulders hand their muscles to their neighbours.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose);
// The local rotations of the human bones (never the hips) and of the fingers
// of each hand the human has, from the pose's muscles.
void SetSkeletonFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& skeletonPose);

float4 ApplyPostRotation(const Human& human, int32_t node, const float4& q);
float4 RemovePostRotation(const Human& human, int32_t node, const float4& q);

// Body measures over a global pose of the human's skeleton. A human without
// its core bones has none: positions are 0 and the orientation is identity.
float4 GetBodyPartPosition(const Human& human, const SkeletonPose& skeletonPose, int part);
float4 ComputeCenterOfMass(const Human& human, const SkeletonPose& skeletonPose);
float4 ComputeBodyOrientation(const Human& human, const SkeletonPose& skeletonPose);

// The frame of IK goal g (left foot, right foot, left hand, right hand).
float4 GetGoalAxisRotation(int goal);
} // namespace palvic
