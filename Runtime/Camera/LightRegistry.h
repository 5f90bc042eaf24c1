#pragma once
#include <vector>
#include "Runtime/Core/Containers.h"

class Light;

// The lights that are enabled and active, in the order they joined.
class LightRegistry
{
public:
    // Appends the light at the end (a light already listed moves there).
    void Add(Light& light);
    void Remove(Light& light);
    const ListHead<Light>& GetList() const { return m_Lights; }
    size_t Count() const { return m_Lights.Count(); }
    // The listed lights of that type whose culling mask holds the layer.
    std::vector<Light*> GetLightsOfTypeForLayer(int type, int layer) const;

private:
    ListHead<Light> m_Lights;
};

// Made by the render settings' class set-up and destroyed at its clean-up
// (the lights still listed are unlinked).
void CreateLightRegistry();
void DestroyLightRegistry();
LightRegistry* GetLightRegistryPtr();
LightRegistry& GetLightRegistry();
