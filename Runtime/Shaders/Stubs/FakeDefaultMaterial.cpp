#include "Runtime/Shaders/Stubs/FakeDefaultMaterial.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"

namespace
{
PPtr<Material> s_Default;

// The material went with the objects at shutdown; its instance id may name
// another object in the next run.
void ForgetDefaultMaterial()
{
    s_Default = PPtr<Material>();
}
RegisterStartupShutdown s_RegisterDefaultMaterialReset(nullptr, &ForgetDefaultMaterial, 0);
} // namespace

Material* FakeDefaultMaterial::GetDefaultMaterial()
{
    if (Material* existing = s_Default.Get())
        return existing;
    auto* material = static_cast<Material*>(CreateObjectOfClass(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    material->ResetToDefaults();
    s_Default = material;
    return material;
}

void FakeDefaultMaterial::Install()
{
    Material::SetDefaultSource(&Instance());
}

FakeDefaultMaterial& FakeDefaultMaterial::Instance()
{
    // Kept for the whole process: the slot may be read until exit.
    static auto* instance = new FakeDefaultMaterial();
    return *instance;
}
