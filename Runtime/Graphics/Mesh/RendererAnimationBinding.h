#pragma once
// The two animation bindings of every renderer: clips that swap the material
// of a slot ("m_Materials.Array.data[N]"), and clips that drive material
// property values per renderer ("material._Color.a", "material._Glossiness")
// through its property block, leaving shared materials untouched.
#include "Runtime/BaseObject/GameObjects.h"

class RendererAnimationBinding : public IAnimationBinding
{
public:
    enum : int { kBindingType = 21 };
    float GetFloatValue(const BoundBinding&) const override { return 0.0F; }
    void SetFloatValue(const BoundBinding&, float) const override {}
    void SetPPtrValue(const BoundBinding& bound, InstanceID value) const override;
    InstanceID GetPPtrValue(const BoundBinding& bound) const override;
    bool GenerateBinding(const std::string& path, bool isObjectReference, GenericBinding& out) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundBinding& bound) const override;
    std::string SerializedPathToAttributeName(Object&, const std::string&) const override { return ""; }
};

class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    enum : int { kBindingType = 22 };
    // Attribute bits: 0-27 the property name's CRC (after binding its id),
    // 28-29 the component, 30-31 the kind.
    enum Kind : uint32_t
    {
        kVectorComponent = 0,
        kColorComponent = 1,
        kFloat = 2,
        kNone = 3,
    };
    float GetFloatValue(const BoundBinding& bound) const override;
    void SetFloatValue(const BoundBinding& bound, float value) const override;
    void SetPPtrValue(const BoundBinding&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundBinding&) const override { return 0; }
    bool GenerateBinding(const std::string& path, bool isObjectReference, GenericBinding& out) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundBinding& bound) const override;
    std::string SerializedPathToAttributeName(Object&, const std::string&) const override { return ""; }
};

// Made and registered (class 25, binding types 21 and 22) by the renderer's
// class set-up; freed by its cleanup.
void RegisterRendererAnimationBindings();
void UnregisterRendererAnimationBindings();
const RendererAnimationBinding* GetRendererAnimationBinding();
const RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding();
