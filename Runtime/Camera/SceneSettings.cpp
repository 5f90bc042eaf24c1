/*
 * Moves the occlusion data between its serialized bytes and the kit's loaded block, and keeps the
 * culling scene in step with it. Reading passes the bytes to SetPVSData, which replaces the block,
 * and writing asks the kit for them through GetPVSData, so no second copy is kept in the object.
 * The culling scene may hold a query over the block, so a block is released only after that query
 * is dropped.
 */
#include "Runtime/Camera/SceneSettings.h"
#include <algorithm>
#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

const char* const kDeprecatedOcclusionDataMessage =
    "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.";

void SceneSettings::RegisterClass()
{
    RegisterObjectClass<SceneSettings>(&ProduceObject<SceneSettings>, false);
}

// The class set-up owns the culling scene: it lives from engine start-up to
// shutdown.
void SceneSettings::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &CreateCullingScene, nullptr, &DestroyCullingScene);
}

SceneSettings::~SceneSettings()
{
    ReleaseOcclusionData();
}

// Does nothing without data. The pointer is nulled at the end, so the destructor can follow an
// earlier release without freeing the block twice.
void SceneSettings::ReleaseOcclusionData()
{
    if (m_OcclusionData == nullptr)
        return;
    // The culling scene must not keep a query over data that goes away.
    CullingScene* scene = GetCullingScenePtr();
    if (scene != nullptr && scene->GetOcclusionData() == m_OcclusionData)
        scene->InvalidateOcclusion();
    OcclusionKit::Release(m_OcclusionData);
    m_OcclusionData = nullptr;
}

// The former block goes first, so empty or refused bytes leave the object with no data rather than
// the old data. The member is set only once the kit reports a good status.
void SceneSettings::SetPVSData(const std::vector<uint8_t>& bytes)
{
    ReleaseOcclusionData();
    if (bytes.empty())
        return;
    OcclusionKit::Data* data = OcclusionKit::LoadFromMemory(bytes.data(), bytes.size());
    if (OcclusionKit::GetStatus(data) != OcclusionKit::kStatusOk)
    {
        WarningString(kDeprecatedOcclusionDataMessage);
        OcclusionKit::Release(data);
        return;
    }
    m_OcclusionData = data;
}

std::vector<uint8_t> SceneSettings::GetPVSData() const
{
    std::vector<uint8_t> bytes;
    if (m_OcclusionData == nullptr)
        return bytes;
    // Never more than the kit holds, whatever the block's header claims.
    size_t held = 0;
    const uint8_t* data = OcclusionKit::GetDataBytes(m_OcclusionData, &held);
    const size_t size = std::min<size_t>(OcclusionKit::GetDataSize(m_OcclusionData), held);
    bytes.assign(data, data + size);
    return bytes;
}

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    std::vector<uint8_t> pvsData;
    // The block lives in the kit, so a local vector stands in for it: filled before the transfer
    // when writing, handed over after it when reading. A remapping pass skips the bytes, but still
    // visits the two reference arrays below.
    if constexpr (TransferFunction::kIsWriting)
        pvsData = GetPVSData();
    if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(pvsData, "m_PVSData");
        transfer.AlignTo4();
    }
    if constexpr (TransferFunction::kIsReading)
        SetPVSData(pvsData);
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}
ORVEL_INSTANTIATE_TRANSFER(SceneSettings);

void SceneSettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (CullingScene* scene = GetCullingScenePtr())
        scene->InvalidateOcclusion();
}

SceneSettings* GetSceneSettings()
{
    Object* manager = ManagerSlotAt(kSceneSettingsSlot);
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), SceneSettings::kClassID))
        return nullptr;
    return static_cast<SceneSettings*>(manager);
}
