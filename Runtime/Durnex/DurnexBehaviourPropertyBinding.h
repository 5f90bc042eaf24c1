#pragma once
// Lets an animation curve switch a script component on and off: float
// curves (not object-reference curves) on "m_Enabled" of class 114, custom
// type 24. Reading gives 1 or 0; a written value further than 0.001 from 0
// enables the behaviour, anything nearer disables it, through SetEnabled,
// so the behaviour joins or leaves its lists as it would for script code.
#include "Runtime/BaseObject/GameObjects.h"

class DurnexBehaviourPropertyBinding : public IAnimationBinding
{
public:
    enum : int { kBindingType = 24 };
    static constexpr const char* kEnabledAttributeName = "m_Enabled";

    float GetFloatValue(const BoundBinding& bound) const override;
    void SetFloatValue(const BoundBinding& bound, float value) const override;
    void SetPPtrValue(const BoundBinding&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundBinding&) const override { return 0; }
    bool GenerateBinding(const std::string& attributeName, bool isObjectReference, GenericBinding& out) const override;
    // A float curve on the enabled flag binds as a boolean-like value; any
    // other curve of this type binds nothing.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundBinding& bound) const override;

    // The attribute a binding of the enabled flag carries: the CRC-32 of "m_Enabled".
    static uint32_t EnabledAttribute();
};

// Run by DurnexBehaviour's class initialisation and clean-up: the binding
// enters and leaves the registry of the animation module (when there is one).
void RegisterDurnexBehaviourPropertyBinding();
void UnregisterDurnexBehaviourPropertyBinding();
