// Stand-in for the default material until shaders load: a plain Material
// object, made on first use and kept while it lives.
#include "Runtime/Shaders/FakeDefaultMaterial.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"

namespace
{
PPtr<Material> s_Default;
bool s_Unavailable = false;
int s_CreatedCount = 0;

// The stand-in belongs to one run of the engine: the material went with the
// objects at shutdown, and the next run counts afresh.
void ForgetDefaultMaterial()
{
    s_Default = PPtr<Material>();
    s_Unavailable = false;
    s_CreatedCount = 0;
}
RegisterStartupShutdown s_RegisterDefaultMaterialReset(nullptr, &ForgetDefaultMaterial, 0);
} // namespace

Material* Material::GetDefault()
{
    if (s_Unavailable)
        return nullptr;
    if (Material* existing = s_Default.Get())
        return existing;
    auto* material = static_cast<Material*>(CreateObjectOfClass(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    material->ResetToDefaults();
    s_Default = material;
    ++s_CreatedCount;
    return material;
}

void FakeDefaultMaterial::SetUnavailable(bool unavailable)
{
    s_Unavailable = unavailable;
}

int FakeDefaultMaterial::CreatedCount()
{
    return s_CreatedCount;
}
