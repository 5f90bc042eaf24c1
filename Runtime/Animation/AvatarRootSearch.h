#pragma once
// Which transform below an Animator stands for its avatar's skeleton root:
// the one whose children best match the skeleton's nodes by name. Names are
// compared through the path and name hashes the avatar stores (CRC-32, see
// AnimationBinding.h). A running path hash here is the finished hash of the
// path so far, 0 for the empty path, so a child's hash is AppendPathHash of
// its parent's and its own name.
#include <cstdint>
#include "Runtime/Core/Containers.h"

class Transform;
namespace palvic
{
struct Skeleton;
}

// The best-matching transform of `start` and its descendants, or null when
// no child name matches (the Animator then uses its own transform). With a
// transform hierarchy candidates are scored by the skeleton's paths below
// them; without one by the names of their direct children against the
// name-id array (`nameIDs`, `nameIDCount` entries). The search stops once
// the best score is at least the number of candidates left, or (by path)
// is the highest any candidate can score. A null skeleton finds nothing.
Transform* FindAvatarRoot(const palvic::Skeleton* skeleton, const uint32_t* nameIDs, uint32_t nameIDCount,
                          Transform& start, bool hasTransformHierarchy);

// The child of `parent` whose path hash (continued from `parentHash`) is
// `id`, trying the children from `startIndex` on and wrapping around; its
// hash goes to `childHash`. Null when none matches.
Transform* FindChildByPathHash(Transform& parent, uint32_t parentHash, uint32_t id, uint32_t& childHash, int startIndex);

// The number of skeleton nodes below `node` found under `transform` (which
// stands for that node, its path hash being `hash`), each by path.
int CountHierarchySkeletonMatches(Transform& transform, const palvic::Skeleton& skeleton, int32_t node, uint32_t hash);

// For every direct child of `transform` and every skeleton node that has a
// name id: 1 when the child's name hashes to that id.
int CountFlatSkeletonMatches(Transform& transform, const palvic::Skeleton& skeleton, const uint32_t* nameIDs,
                             uint32_t nameIDCount);

// Appends `transform` and its descendants in pre-order (a node, then each
// child's subtree in child order).
void CollectHierarchyPreOrder(Transform& transform, DynamicArray<Transform*>& out);
