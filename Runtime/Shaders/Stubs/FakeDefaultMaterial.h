#pragma once
#include "Runtime/Shaders/Material.h"

// Stand-in for the default material until shaders load: a plain Material
// object, made on first use and kept while it lives. The material belongs to
// one run of the engine: it goes with the objects at shutdown, and the next
// run makes a new one.
class FakeDefaultMaterial : public DefaultMaterialSource
{
public:
    Material* GetDefaultMaterial() override;

    // Puts the process's stand-in behind Material::GetDefault.
    static void Install();
    static FakeDefaultMaterial& Instance();
};
