#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(LightmapSettings, &ProduceObject<LightmapSettings>, false)

const char* LightmapsModeName(int mode)
{
    static const char* const kNames[] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"};
    if (mode < 0 || mode >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
        return "Unknown";
    return kNames[mode];
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const size_t room = m_Lightmaps.size() < kMaxLightmaps ? kMaxLightmaps - m_Lightmaps.size() : 0;
    size_t count = lightmaps.size();
    if (count > room)
    {
        WarningString(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                                   "Appending only %i lightmaps. Objects that use lightmaps past that limit won't "
                                   "get proper lightmaps.",
                                   static_cast<int>(count), static_cast<int>(kMaxLightmaps), static_cast<int>(room)));
        count = room;
    }
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + static_cast<std::ptrdiff_t>(count));
}

LightmapSettings* GetLightmapSettings()
{
    Object* manager = ManagerSlotAt(kLightmapSettingsSlot);
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), LightmapSettings::kClassID))
        return nullptr;
    return static_cast<LightmapSettings*>(manager);
}
