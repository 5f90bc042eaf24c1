/*
 * Lets an animation clip's object-reference curve read and write the sprite of a SpriteRenderer:
 * GenerateBinding accepts the path, BindValue reports the class of the value, and the two PPtr
 * methods pass instance ids between curve and renderer.
 */
#include "Runtime/Graphics/SpriteRendererAnimationBinding.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"

namespace
{
// Null when the bound object is null or of another class; a write is then dropped and a read gives
// id 0.
SpriteRenderer* SpriteRendererOf(const BoundBinding& bound)
{
    return dynamic_cast<SpriteRenderer*>(bound.object);
}
} // namespace

bool SpriteRendererAnimationBinding::GenerateBinding(const std::string& path, bool isObjectReference, GenericBinding& out) const
{
    if (!isObjectReference || path != "m_Sprite")
        return false;
    out.attribute = 0;
    return true;
}

int32_t SpriteRendererAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundBinding& bound) const
{
    bound.SetTargetIndex(static_cast<int32_t>(binding.attribute));
    return Sprite::kClassID;
}

void SpriteRendererAnimationBinding::SetPPtrValue(const BoundBinding& bound, InstanceID value) const
{
    if (SpriteRenderer* renderer = SpriteRendererOf(bound))
        renderer->SetSprite(value);
}

InstanceID SpriteRendererAnimationBinding::GetPPtrValue(const BoundBinding& bound) const
{
    const SpriteRenderer* renderer = SpriteRendererOf(bound);
    return renderer != nullptr ? renderer->GetSpriteInstanceID() : 0;
}
