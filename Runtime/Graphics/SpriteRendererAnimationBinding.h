#pragma once
// Clips that switch the sprite a SpriteRenderer shows: object-reference
// curves on "m_Sprite" only.
#include "Runtime/BaseObject/GameObjects.h"

class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    enum : int { kBindingType = 23 };
    float GetFloatValue(const BoundBinding&) const override { return 0.0F; }
    void SetFloatValue(const BoundBinding&, float) const override {}
    void SetPPtrValue(const BoundBinding& bound, InstanceID value) const override;
    InstanceID GetPPtrValue(const BoundBinding& bound) const override;
    bool GenerateBinding(const std::string& path, bool isObjectReference, GenericBinding& out) const override;
    // The bound value is a Sprite reference (class 213).
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundBinding& bound) const override;
    std::string SerializedPathToAttributeName(Object&, const std::string&) const override { return ""; }
};
