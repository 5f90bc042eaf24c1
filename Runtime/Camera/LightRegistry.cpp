/*
 * Tracks lights through a node each light carries and answers queries by walking that list.
 * GetLightRegistry makes the shared registry when it is absent, while GetLightRegistryPtr gives
 * null before creation and after destruction.
 */
#include "Runtime/Camera/LightRegistry.h"
#include <memory>
#include "Runtime/Camera/Light.h"

namespace
{
std::unique_ptr<LightRegistry> s_LightRegistry;
} // namespace

void LightRegistry::Add(Light& light)
{
    m_Lights.PushBack(light.GetRegistryNode());
}

void LightRegistry::Remove(Light& light)
{
    light.GetRegistryNode().RemoveFromList();
}

std::vector<Light*> LightRegistry::GetLightsOfTypeForLayer(int type, int layer) const
{
    std::vector<Light*> lights;
    // The mask keeps the shift within 0 to 31, as shifting a 32-bit value further is undefined;
    // layer 33 therefore tests bit 1.
    const uint32_t layerBit = 1U << (layer & 31);
    for (const ListNode<Light>* node = m_Lights.First(); node != nullptr; node = m_Lights.Next(node))
    {
        Light* light = node->GetOwner();
        if (light->GetType() == type && (light->GetCullingMask() & layerBit) != 0)
            lights.push_back(light);
    }
    return lights;
}

void CreateLightRegistry()
{
    if (!s_LightRegistry)
        s_LightRegistry = std::make_unique<LightRegistry>();
}

void DestroyLightRegistry()
{
    s_LightRegistry.reset();
}

LightRegistry* GetLightRegistryPtr()
{
    return s_LightRegistry.get();
}

LightRegistry& GetLightRegistry()
{
    CreateLightRegistry();
    return *s_LightRegistry;
}
