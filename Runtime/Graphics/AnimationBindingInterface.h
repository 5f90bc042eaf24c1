#pragma once
// Custom animation bindings: how a class outside the animation system lets
// clips drive its values. The animation system (a module above this one)
// installs its registry here; bindings made before that stay unregistered.
#include <cstdint>
#include <string>
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Object;

// A curve's target as the clip names it: the 32-bit attribute a binding
// made from the property path.
struct GenericBinding
{
    uint32_t attribute = 0;
};

// A bound curve: the binding's index and the object it writes.
struct BoundCurveValue
{
    int32_t boundIndex = 0;
    Object* target = nullptr;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurveValue& bound) const = 0;
    virtual void SetFloatValue(const BoundCurveValue& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurveValue& bound, InstanceID value) const = 0;
    virtual InstanceID GetPPtrValue(const BoundCurveValue& bound) const = 0;
    // False when the path is not one of this binding's.
    virtual bool GenerateBinding(const std::string& path, bool isObjectReference, GenericBinding& out) const = 0;
    // Fills the bound index; the result is the value type (a class id for
    // object references, 100002 for floats).
    virtual int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurveValue& bound) const = 0;
    // The curve attribute name a serialized property path of the target
    // stands for; "" when the path is not one of this binding's.
    virtual std::string SerializedPathToAttributeName(Object& target, const std::string& path) const = 0;
    virtual std::string BoundIndexToSerializedPath(int32_t boundIndex) const = 0;
};

// The value type code of a float curve.
const int32_t kAnimationFloatValueType = 100002;

class AnimationBindingRegistry
{
public:
    virtual ~AnimationBindingRegistry() = default;
    virtual void RegisterBinding(ClassID classID, int bindingType, IAnimationBinding* binding) = 0;
    virtual void UnregisterBinding(IAnimationBinding* binding) = 0;
};

// Null while the animation system has not installed its registry.
void SetAnimationBindingRegistry(AnimationBindingRegistry* registry);
AnimationBindingRegistry* GetAnimationBindingRegistry();
