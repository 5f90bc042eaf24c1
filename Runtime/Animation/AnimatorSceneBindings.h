#pragma once
// The animation set of a controller bound to the scene of one Animator:
// every transform property found by path below the avatar root, every float
// and reference property bound through the registry, the scene's current
// values read as defaults, and the tables that move values between a
// skeleton pose and the value array. Also the transforms that follow the
// avatar skeleton's nodes. The writers put evaluated values back: the two
// job-side ones store values and pending-change bits only; the flush and
// the main-thread writers notify.
//
// Everything is allocated from the Animator's allocator; scratch lists come
// from "TempAlloc" and are freed before returning. Bound objects are
// watched: when one is destroyed, the records that hold it are emptied.
// Nothing is logged.
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"

class Object;
class Transform;
struct AnimationSetBindings;
namespace palvic
{
struct AnimationSet;
struct AvatarConstant;
struct ControllerConstant;
struct Skeleton;
struct SkeletonPose;
struct ValueArray;
struct ValueArrayConstant;
namespace memory
{
class Allocator;
}
} // namespace palvic

// One transform of the hierarchy below the avatar root (the root included):
// its path hash and the skeleton node it stands for (-1 for none).
struct CollectedTransform
{
    uint32_t pathHash;
    Transform* transform;
    int32_t node;
};

// A direct child of the avatar root that follows a skeleton node when the
// Animator has no transform hierarchy.
struct ExposedTransform
{
    Transform* transform;
    int32_t nodeByName;
    int32_t followedNode;
};

// The objects one set of bindings watches for destruction.
struct BindingWatchList
{
    uint32_t count = 0;
    Object** objects = nullptr;
};

struct AvatarTransformBindings
{
    uint32_t nodeCount = 0;
    Transform** nodes = nullptr;
    // 3 when any node got a transform, else 0.
    int32_t boundFlag = 0;
    uint32_t exposedCount = 0;
    ExposedTransform* exposed = nullptr;
    BindingWatchList watched;
};

// The value indices of one skeleton node's channels, -1 for none.
struct SkeletonNodeValueIndices
{
    int32_t position;
    int32_t rotation;
    int32_t scale;
};

struct AnimatorValueBindings
{
    // The first N values of the set: those the Animator evaluates.
    palvic::ValueArrayConstant* values = nullptr;
    palvic::ValueArray* defaultValues = nullptr;
    // One entry per avatar skeleton node; null without skeleton nodes.
    uint32_t nodeCount = 0;
    SkeletonNodeValueIndices* nodeIndices = nullptr;
    // Per controller layer: its skeleton mask gives the root-motion node a weight.
    uint32_t layerCount = 0;
    bool* layerHasRootMotion = nullptr;
    const palvic::AvatarConstant* avatar = nullptr;
    const palvic::ControllerConstant* controller = nullptr;
    const palvic::AnimationSet* animationSet = nullptr;
};

// Transform records: kind = channel (1 position, 2 rotation, 3 scale),
// object = the transform (null when none was found).
struct AnimatorSceneBindings
{
    uint32_t transformCount = 0;
    BoundBinding* transforms = nullptr;
    uint32_t floatCount = 0;
    BoundBinding* floats = nullptr;
    uint32_t referenceCount = 0;
    BoundBinding* references = nullptr;
    // 0 with no transform bound, 11 when a scale is bound, else 3.
    int32_t changedMask = 0;
    // Some bound transform is a RectTransform: every write compares first.
    bool rectFlag = false;
    AnimatorValueBindings* valueBindings = nullptr;
    // The channel indices of the bindings of the avatar root, -1 for none.
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
    // Every constant transform binding was dropped, its value already in the
    // scene: each clip then samples only up to its last varying curve (the
    // set's stored curve counts). A constant binding still bound takes its
    // value from the clip's constant curves, which lie beyond that count.
    bool sampleVaryingCurvesOnly = false;
    BindingWatchList watched;
};

// Binding, main thread. Null when memory ran out (nothing is left allocated).
AvatarTransformBindings* BindAvatarSkeletonTransforms(Transform& avatarRoot, const palvic::AvatarConstant& avatar,
                                                      palvic::memory::Allocator& allocator);
AvatarTransformBindings* BindExposedTransforms(Transform& avatarRoot, const palvic::AvatarConstant& avatar,
                                               palvic::memory::Allocator& allocator);
AnimatorSceneBindings* BindAnimationSetToHierarchy(const AnimationSetBindings& set, Transform& avatarRoot,
                                                   const palvic::AvatarConstant& avatar,
                                                   const palvic::ControllerConstant& controller,
                                                   bool allowConstantOptimization, palvic::memory::Allocator& allocator);
AnimatorSceneBindings* BindAnimationSetToSkeleton(const AnimationSetBindings& set, Transform& avatarRoot,
                                                  const palvic::AvatarConstant& avatar,
                                                  const palvic::ControllerConstant& controller,
                                                  bool allowConstantOptimization, palvic::memory::Allocator& allocator);
// Stop watching, then free. Null is ignored.
void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings, palvic::memory::Allocator& allocator);
void DestroyAnimatorSceneBindings(AnimatorSceneBindings* bindings, palvic::memory::Allocator& allocator);

// Appends `transform` and everything below it, in pre-order, with path
// hashes continued from `pathHash` (0 at the avatar root). With a transform
// hierarchy the node is the skeleton node of that path; without one the
// first node whose name id is the transform's name hash, used only when it
// is a node of the skeleton.
void CollectTransformsByPathHash(Transform& transform, uint32_t pathHash, DynamicArray<CollectedTransform>& out,
                                 const palvic::AvatarConstant& avatar, bool hasTransformHierarchy);

// values' channels named by the node table get the pose's node values.
void SkeletonPoseToValues(const palvic::Skeleton& skeleton, const palvic::SkeletonPose& pose,
                          const SkeletonNodeValueIndices* nodeIndices, palvic::ValueArray& values);
// Nodes from `firstNode` on take their bound channels from the values and the
// others from the default pose; a node whose skip entry is not -1 is left
// alone (its transform is written elsewhere).
void ValuesToSkeletonPose(const palvic::Skeleton& skeleton, const palvic::SkeletonPose& defaultPose,
                          const palvic::ValueArray& values, const SkeletonNodeValueIndices* nodeIndices,
                          palvic::SkeletonPose& pose, const int32_t* skipMap, uint32_t firstNode);

// Inside the Animator's write job: values and pending-change bits, no message.
void WriteSkeletonPoseToTransforms(const AvatarTransformBindings& bindings, const palvic::SkeletonPose& pose);
void WriteTransformValues(const AnimatorSceneBindings& bindings, const palvic::ValueArray& values,
                          const Transform* excluded);
// The Animator's write changed transforms whose notices are pending.
bool HasAnimatedTransforms(const AnimatorSceneBindings* bindings, const AvatarTransformBindings* avatarBindings);
// Main thread, after the jobs.
void FlushAnimatedTransforms(Transform& animatorTransform, const AnimatorSceneBindings* bindings,
                             const AvatarTransformBindings* avatarBindings);
void WriteExposedTransforms(const AvatarTransformBindings& bindings, const palvic::SkeletonPose& pose);
// Some writes run scripts (an active flag, an enabled flag, a woken component) that may destroy the
// Animator or release its bindings: the check is asked after each of them, and false ends the writing
// at once. False when it ended so.
struct BoundWriteCheck
{
    bool (*stillBound)(const void* owner) = nullptr;
    const void* owner = nullptr;
    bool StillBound() const { return stillBound == nullptr || stillBound(owner); }
};
bool ApplyFloatValues(const AnimatorSceneBindings& bindings, const palvic::ValueArray& values,
                      const BoundWriteCheck& check = BoundWriteCheck());
bool ApplyReferenceValues(const AnimatorSceneBindings& bindings, const palvic::ValueArray& values,
                          const BoundWriteCheck& check = BoundWriteCheck());
bool HasRootTransformChannels(const AnimatorSceneBindings& bindings);
void WriteRootTransformValues(const AnimatorSceneBindings& bindings, const palvic::ValueArray& values,
                              Transform& transform);
