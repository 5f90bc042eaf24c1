#include "Runtime/Durnex/DurnexBehaviourPropertyBinding.h"
#include <cstring>
#include <zlib.h>
#include "Runtime/Durnex/DurnexBehaviour.h"

namespace
{
constexpr float kEnabledThreshold = 0.001F;

DurnexBehaviourPropertyBinding s_EnabledBinding;

DurnexBehaviour* BehaviourOf(const BoundBinding& bound)
{
    if (bound.object == nullptr || !IsClassDerivedFrom(bound.object->GetClassID(), DurnexBehaviour::kClassID))
        return nullptr;
    return static_cast<DurnexBehaviour*>(bound.object);
}
} // namespace

uint32_t DurnexBehaviourPropertyBinding::EnabledAttribute()
{
    static const uint32_t s_Hash = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(kEnabledAttributeName), static_cast<uInt>(std::strlen(kEnabledAttributeName))));
    return s_Hash;
}

float DurnexBehaviourPropertyBinding::GetFloatValue(const BoundBinding& bound) const
{
    const DurnexBehaviour* behaviour = BehaviourOf(bound);
    return behaviour != nullptr && behaviour->GetEnabled() ? 1.0F : 0.0F;
}

void DurnexBehaviourPropertyBinding::SetFloatValue(const BoundBinding& bound, float value) const
{
    if (DurnexBehaviour* behaviour = BehaviourOf(bound))
        behaviour->SetEnabled(value > kEnabledThreshold || value < -kEnabledThreshold);
}

bool DurnexBehaviourPropertyBinding::GenerateBinding(const std::string& attributeName, bool isObjectReference,
                                                     GenericBinding& out) const
{
    if (isObjectReference || attributeName != kEnabledAttributeName)
        return false;
    out.attribute = EnabledAttribute();
    return true;
}

int32_t DurnexBehaviourPropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundBinding&) const
{
    if (binding.isPPtrCurve != 0 || binding.attribute != EnabledAttribute() ||
        !IsClassDerivedFrom(target.GetClassID(), DurnexBehaviour::kClassID))
        return kAnimationBindFailed;
    return kAnimationBoolValueType;
}

void RegisterDurnexBehaviourPropertyBinding()
{
    if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
        registry->RegisterBinding(DurnexBehaviour::kClassID, DurnexBehaviourPropertyBinding::kBindingType, &s_EnabledBinding);
}

void UnregisterDurnexBehaviourPropertyBinding()
{
    if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
        registry->UnregisterBinding(&s_EnabledBinding);
}
