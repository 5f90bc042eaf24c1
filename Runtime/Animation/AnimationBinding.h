#pragma once
// The animation binding layer: the hashes that name animated properties,
// binding one property to a live object through the registry
// (Runtime/BaseObject/AnimationBindingInterface.h) and moving values
// between the animation system and the bound object.
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"

class DurnexBehaviour;
class DurnexScript;
class Object;
class TypeTree;

// CRC-32 of a text (0 for the empty text).
uint32_t AnimationNameHash(const char* text);
// The path hash of a child named `name` below a transform of path hash
// `parentHash`: the parent's hash continued with "/" and the name, the "/"
// left out below the root (hash 0).
uint32_t AppendPathHash(uint32_t parentHash, const char* name);
// The same for one more field name of a serialized field path ("." between names).
uint32_t AppendAttributeHash(uint32_t parentHash, const char* name);

// Whether the behaviour runs `wanted` or a script whose class derives from
// its class (both null counts as a match).
bool BehaviourRunsScript(DurnexBehaviour& behaviour, DurnexScript* wanted);

// Kind of a type-tree node as a bound field: 5 float, 6 bool (also a UInt8
// shown as a boolean, meta flag 0x100), 0 for anything else and for fields
// flagged not animatable (0x800000).
int32_t FieldBindingKindOfNode(const TypeTree& node);
// The bindable fields of an object's type tree, as one table. With a script
// instance (`instance`, of `scriptClass`) the float and bool offsets are
// taken from the instance and top-level engine-object references become
// kind 9; without one, fields are taken at their byte offsets. Null when
// no memory could be had.
FieldBindingTable* BuildFieldBindingTable(int32_t classID, void* instance, void* scriptClass, Object& object);

float ReadFloatValue(const BoundBinding& bound);
// True when the stored value changed (a NaN always counts as a change).
bool WriteFloatValue(const BoundBinding& bound, float value);
InstanceID ReadReferenceValue(const BoundBinding& bound);
bool WriteReferenceValue(const BoundBinding& bound, InstanceID value);
// Tells an object that animation wrote into it (AwakeAfterLoad mode 16).
void NotifyAnimatedObject(Object& object);

// The registry of the animation module; made on first call, destroyed by
// the module's clean-up (DestroyAnimationBindingRegistry). A registry
// someone else installed is left as it is.
AnimationBindingRegistry& EnsureAnimationBindingRegistry();
void DestroyAnimationBindingRegistry();
