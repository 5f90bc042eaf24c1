#include "Runtime/Shaders/Material.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Material, &ProduceObject<Material>, false)

namespace
{
DefaultMaterialSource* s_DefaultSource = nullptr;
} // namespace

Material* Material::GetDefault()
{
    return s_DefaultSource != nullptr ? s_DefaultSource->GetDefaultMaterial() : nullptr;
}

void Material::SetDefaultSource(DefaultMaterialSource* source)
{
    s_DefaultSource = source;
}
