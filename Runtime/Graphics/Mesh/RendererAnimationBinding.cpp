/*
 * Turns an animated property's path into a 32-bit attribute (GenerateBinding), the attribute into
 * a target index kept with the bound object (BindValue), and that index back into a material slot
 * or property on get and set. The slot binding passes the slot number through; the property
 * binding swaps the name's CRC for its id and keeps the top four bits. Property values are written
 * to the renderer's block and read from it first, with the materials as fallback. Both binding
 * objects exist from registration until unregistration.
 */
#include "Runtime/Graphics/Mesh/RendererAnimationBinding.h"
#include <cstdlib>
#include <cstring>
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

namespace
{
const char kMaterialsPrefix[] = "m_Materials.Array.data[";
const char kMaterialPrefix[] = "material.";
const uint32_t kNameMask = 0x0FFFFFFFu;

RendererAnimationBinding* s_MaterialSwap = nullptr;
RendererMaterialAnimationBinding* s_MaterialProperty = nullptr;

// Null for a missing object or one that is not a renderer, so callers test the result.
Renderer* RendererOf(const BoundBinding& bound)
{
    return dynamic_cast<Renderer*>(bound.object);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}
} // namespace

// --- Material slots ------------------------------------------------------------

bool RendererAnimationBinding::GenerateBinding(const std::string& path, bool isObjectReference, GenericBinding& out) const
{
    const size_t open = path.find('[');
    // The prefix ends in the first '[', so after a match the number starts right behind it: in
    // "m_Materials.Array.data[2]" open is 22 and parsing starts at 23.
    if (path.empty() || open == std::string::npos || path.find(']') == std::string::npos || !StartsWith(path, kMaterialsPrefix))
        return false;
    // A signed decimal; no digits give 0.
    const long slot = std::strtol(path.c_str() + open + 1, nullptr, 10);
    if (slot == -1 || !isObjectReference)
        return false;
    out.attribute = static_cast<uint32_t>(slot);
    return true;
}

int32_t RendererAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundBinding& bound) const
{
    bound.SetTargetIndex(static_cast<int32_t>(binding.attribute));
    return Material::kClassID;
}

void RendererAnimationBinding::SetPPtrValue(const BoundBinding& bound, InstanceID value) const
{
    Renderer* renderer = RendererOf(bound);
    // Tested here because binding never compares the slot with the list. SetMaterial grows the
    // list to fit its slot, so without the upper bound a clip could add slots to the renderer.
    if (renderer != nullptr && bound.TargetIndex() >= 0 && bound.TargetIndex() < renderer->GetMaterialCount())
        renderer->SetMaterial(value, bound.TargetIndex());
}

InstanceID RendererAnimationBinding::GetPPtrValue(const BoundBinding& bound) const
{
    const Renderer* renderer = RendererOf(bound);
    if (renderer == nullptr || bound.TargetIndex() < 0 || bound.TargetIndex() >= renderer->GetMaterialCount())
        return 0;
    return renderer->GetMaterialInstanceID(bound.TargetIndex());
}

// --- Material properties ---------------------------------------------------------

bool RendererMaterialAnimationBinding::GenerateBinding(const std::string& path, bool isObjectReference, GenericBinding& out) const
{
    if (isObjectReference || !StartsWith(path, kMaterialPrefix))
        return false;
    const std::string rest = path.substr(std::strlen(kMaterialPrefix));
    const size_t dot = rest.find('.');
    if (dot == std::string::npos)
    {
        // The temporary is discarded; the call is made for its effect on the name, which BindValue
        // later looks up by CRC alone.
        FastPropertyName().SetFromName(rest.c_str());
        out.attribute = CRC28OfString(rest.c_str()) | (static_cast<uint32_t>(kFloat) << 30);
        return true;
    }
    const std::string name = rest.substr(0, dot);
    FastPropertyName().SetFromName(name.c_str());
    const std::string suffix = rest.substr(dot + 1);
    // The split is at the first dot: "_Color.a" gives name "_Color" and suffix "a", while
    // "_Color.rgb" is refused here for its length.
    if (suffix.size() != 1)
        return false;
    uint32_t kind = 0;
    uint32_t component = 0;
    switch (suffix[0])
    {
    case 'r': kind = kColorComponent; component = 0; break;
    case 'g': kind = kColorComponent; component = 1; break;
    case 'b': kind = kColorComponent; component = 2; break;
    case 'a': kind = kColorComponent; component = 3; break;
    case 'x': kind = kVectorComponent; component = 0; break;
    case 'y': kind = kVectorComponent; component = 1; break;
    case 'z': kind = kVectorComponent; component = 2; break;
    case 'w': kind = kVectorComponent; component = 3; break;
    default: return false;
    }
    // For "_Color.a", component 3 and kind 1 give 0x30000000 | 0x40000000 = 0x70000000 above the
    // CRC.
    out.attribute = CRC28OfString(name.c_str()) | (component << 28) | (kind << 30);
    return true;
}

int32_t RendererMaterialAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundBinding& bound) const
{
    const int32_t id = FastPropertyName::FindByCRC(binding.attribute & kNameMask);
    // Swaps the CRC for the id found from it, so sampling needs no lookup by CRC; component and
    // kind stay in the top four bits.
    bound.SetTargetIndex(static_cast<int32_t>((static_cast<uint32_t>(id) & kNameMask) | (binding.attribute & ~kNameMask)));
    return kAnimationFloatValueType;
}

float RendererMaterialAnimationBinding::GetFloatValue(const BoundBinding& bound) const
{
    Renderer* renderer = RendererOf(bound);
    if (renderer == nullptr)
        return 0.0F;
    // Must be unsigned: kind 2 sets the sign bit of the target index, and shifting a negative int
    // right by 30 would typically give -2 instead of 2.
    const uint32_t index = static_cast<uint32_t>(bound.TargetIndex());
    FastPropertyName name;
    name.index = static_cast<int32_t>(index & kNameMask);
    const uint32_t component = (index >> 28) & 3;
    const uint32_t kind = index >> 30;
    if (kind == kNone)
        return 0.0F;
    // The block comes first so that a value set by SetFloatValue is the one read back; if the
    // block lacks the property, the materials decide.
    if (const RendererPropertyBlock* block = renderer->GetPropertyBlock())
    {
        if (kind == kVectorComponent)
        {
            if (const float* vector = block->FindVector(name))
                return vector[component];
        }
        else if (kind == kColorComponent)
        {
            ColorRGBA color;
            if (block->GetColor(name, color))
                return color.GetPtr()[component];
        }
        else if (const float* value = block->FindFloat(name))
            return *value;
    }
    for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
    {
        Material* material = renderer->GetMaterial(slot).Get();
        if (material == nullptr || !material->HasProperty(name))
            continue;
        if (kind == kFloat)
            return material->GetFloat(name);
        // The first material with the property answers for the whole renderer. Colours and vectors
        // both go through GetColor, components 0 to 3 matching r, g, b, a or x, y, z, w.
        return material->GetColor(name).GetPtr()[component];
    }
    return 0.0F;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundBinding& bound, float value) const
{
    Renderer* renderer = RendererOf(bound);
    if (renderer == nullptr)
        return;
    const uint32_t index = static_cast<uint32_t>(bound.TargetIndex());
    FastPropertyName name;
    name.index = static_cast<int32_t>(index & kNameMask);
    const int component = static_cast<int>((index >> 28) & 3);
    const uint32_t kind = index >> 30;
    // Leaves before GetOrCreatePropertyBlock, so an unusable kind does not give the renderer a
    // block.
    if (kind == kNone)
        return;
    RendererPropertyBlock& block = renderer->GetOrCreatePropertyBlock();
    if (kind == kVectorComponent)
        block.ReplaceComponent(name, 4, component, value);
    else if (kind == kColorComponent)
        block.ReplaceColorComponent(name, 4, component, value);
    else
        block.ReplaceFloat(name, value);
    renderer->UpdatePropertyBlockHash();
}

// --- Registration -------------------------------------------------------------------

void RegisterRendererAnimationBindings()
{
    // The null tests make a repeated call reuse the existing objects instead of leaking them.
    if (s_MaterialSwap == nullptr)
        s_MaterialSwap = new RendererAnimationBinding();
    if (s_MaterialProperty == nullptr)
        s_MaterialProperty = new RendererMaterialAnimationBinding();
    if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
    {
        registry->RegisterBinding(Renderer::kClassID, RendererAnimationBinding::kBindingType, s_MaterialSwap);
        registry->RegisterBinding(Renderer::kClassID, RendererMaterialAnimationBinding::kBindingType, s_MaterialProperty);
    }
}

void UnregisterRendererAnimationBindings()
{
    if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
    {
        // Unregistering comes before the deletes below, or the registry would be left with
        // dangling pointers.
        if (s_MaterialSwap != nullptr)
            registry->UnregisterBinding(s_MaterialSwap);
        if (s_MaterialProperty != nullptr)
            registry->UnregisterBinding(s_MaterialProperty);
    }
    delete s_MaterialSwap;
    // Cleared so that a later registration creates new objects and the getter returns null
    // meanwhile.
    s_MaterialSwap = nullptr;
    delete s_MaterialProperty;
    s_MaterialProperty = nullptr;
}

const RendererAnimationBinding* GetRendererAnimationBinding()
{
    return s_MaterialSwap;
}

const RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding()
{
    return s_MaterialProperty;
}
