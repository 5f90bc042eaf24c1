/*
 * Holds a scene's lightmap references and flattens them into a table of texture identities that
 * can be read without resolving the references again. The table is derived and is not transferred,
 * so loading, replacing and appending rebuild it after the list has changed.
 */
#include "Runtime/Camera/LightmapSettings.h"
#include <algorithm>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(LightmapSettings, &ProduceObject<LightmapSettings>, false)

const char* LightmapsModeName(int mode)
{
    static const char* const kNames[] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"};
    // The mode is a plain integer that can come from a file, so it is checked before it indexes
    // the names.
    if (mode < 0 || mode >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
        return "Unknown";
    return kNames[mode];
}

template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(lightmap, "m_Lightmap");
    transfer.Transfer(indirectLightmap, "m_IndirectLightmap");
}
ORVEL_INSTANTIATE_TRANSFER(LightmapData);

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    // Pads after the one-byte flag so that what follows starts on a four-byte boundary.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(LightmapSettings);

void LightmapSettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    RebuildTextureTable();
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildTextureTable();
}

bool LightmapSettings::DualLightmapsInForward() const
{
    // The flag counts in dual mode alone; in the other modes it keeps its value without effect
    // here.
    return m_LightmapsMode == kDualLightmapsMode && m_UseDualLightmapsInForward;
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes.Get();
}

void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    m_LightProbes = probes;
}

void LightmapSettings::RebuildTextureTable()
{
    // Entry i * 3 + k belongs to map k of lightmap i, so the second map of lightmap 2 is entry 7.
    // Filling with default identities first leaves those in place for textures that do not
    // resolve.
    m_TextureTable.assign(m_Lightmaps.size() * 3, TextureID());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const PPtr<Texture2D>* maps[3] = {&m_Lightmaps[i].lightmap, &m_Lightmaps[i].indirectLightmap,
                                          &m_Lightmaps[i].thirdLightmap};
        for (size_t k = 0; k < 3; ++k)
        {
            if (const Texture2D* texture = maps[k]->Get())
                m_TextureTable[i * 3 + k] = texture->GetTextureID();
        }
    }
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int current = static_cast<int>(m_Lightmaps.size());
    const int count = static_cast<int>(lightmaps.size());
    // True once the total passes 254. With 250 present and 10 to add, 260 is over, so 4 are taken;
    // with 254 or more present none are, and the table is left alone.
    const bool overLimit = count + current >= kMaxLightmaps + 1;
    const int appended = overLimit ? std::max(static_cast<int>(kMaxLightmaps) - current, 0) : count;
    if (appended > 0)
    {
        m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + appended);
        RebuildTextureTable();
    }
    // Told last: a script log handler may destroy these settings, or those
    // the lightmaps come from.
    if (overLimit)
    {
        ErrorString(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                                 "Appending only %i lightmaps. Objects that use lightmaps past that limit won't "
                                 "get proper lightmaps.",
                                 count, static_cast<int>(kMaxLightmaps), appended));
    }
}

LightmapSettings* GetLightmapSettings()
{
    Object* manager = ManagerSlotAt(kLightmapSettingsSlot);
    // static_cast does not check the object's type, so its class is tested first; an empty slot or
    // an object of another class gives null.
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), LightmapSettings::kClassID))
        return nullptr;
    return static_cast<LightmapSettings*>(manager);
}
