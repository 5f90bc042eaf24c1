#pragma once
#include <cstdint>
#include "Runtime/Animation/Palvic/Float4.h"
#include "Runtime/Animation/Palvic/Skeleton.h"

// A bone's rotation as three degrees of freedom: a twist about its own axis
// (x) and two swings (y, z), each normalised by the bone's limits, w 0. The
// node's axes give the frame and the kind of decomposition.
namespace palvic
{
// Kinds of Axes::m_Type.
constexpr uint32_t kAxesSwingTwist = 1; // qa = swing(y, z) ⊗ twist(x)
constexpr uint32_t kAxesTwistSwing = 2; // qa = twist(x) ⊗ swing(y, z)
constexpr uint32_t kAxesEuler = 3;      // qa = rotZ(c) ⊗ rotY(b) ⊗ rotX(a)

// The degrees of freedom of local rotation q under the given axes, and back.
float4 AxesGetDoF(const Axes& axes, const float4& q);
float4 AxesSetDoF(const Axes& axes, const float4& dof);
// An angle (radians) about one axis as that component's normalised value, and back.
float AxesNormalizeAngle(const Axes& axes, int component, float angle);
float AxesAngleOf(const Axes& axes, int component, float value);

// The node's DoF vector; without axes, the half-angle tangents of its rotation.
float4 SkeletonGetDoF(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);
// Sets the node's local rotation from a DoF vector (without axes: half-angle
// tangents); translation and scale are left alone.
void SkeletonSetDoF(const Skeleton& skeleton, SkeletonPose& local, const float4& dof, int32_t node);
// q turned by the shortest arc that brings its bone axis onto that of p,
// keeping q's twist; unchanged for a node without axes.
void SkeletonAlignBoneAxis(const Skeleton& skeleton, const float4& p, float4& q, int32_t node);
// The axes of a node, null when it has none (or is no node of the skeleton).
const Axes* SkeletonNodeAxes(const Skeleton& skeleton, int32_t node);
} // namespace palvic
