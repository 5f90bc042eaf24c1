#pragma once
// The animated values of one controller: every distinct property of all its
// clips gets one value slot of its type, and every clip a table per value
// type from slot to its own first curve of that value. Transform properties
// constant over all clips come after the varying ones with their values.
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"

class AnimationClip;
namespace palvic
{
struct AnimationSet;
struct ControllerConstant;
namespace memory
{
class Allocator;
}
} // namespace palvic

typedef DynamicArray<PPtr<AnimationClip>> AnimationClipList;

// A transform property: its path hash and channel (1 position, 2 rotation, 3 scale).
struct TransformBinding
{
    uint32_t path;
    uint32_t channel;
};

struct AnimationSetBindings
{
    uint32_t floatBindingCount = 0;
    GenericBinding* floatBindings = nullptr;
    uint32_t referenceBindingCount = 0;
    GenericBinding* referenceBindings = nullptr;
    // The leading transform bindings up to and including the last varying one.
    int32_t varyingTransformCount = 0;
    uint32_t transformBindingCount = 0;
    TransformBinding* transformBindings = nullptr;
    // Values of the constant transform bindings in their order: three for a
    // position or scale, four for a rotation.
    uint32_t constantValueCount = 0;
    float* constantValues = nullptr;
    palvic::AnimationSet* animationSet = nullptr;
};

// Null for a null constant (or when memory ran out). Everything the result
// owns comes from `allocator`; scratch memory ("TempAlloc") is freed before
// it returns. Nothing is logged.
AnimationSetBindings* CreateAnimationSetBindings(const palvic::ControllerConstant* controller,
                                                 const AnimationClipList& clips,
                                                 palvic::memory::Allocator& allocator);
// Null is ignored.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, palvic::memory::Allocator& allocator);

// The strict order of merged bindings: transforms first (by channel, then
// path), then by class id, reference flag, custom type, path, script and attribute.
bool AnimationSetBindingLess(const GenericBinding& a, const GenericBinding& b);
