#include "Runtime/Streaming/StreamingClasses.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/PreloadData.h"
#include "Runtime/Streaming/ProceduralOutputCacheStore.h"
#include "Runtime/Streaming/ResourceManager.h"

void RegisterStreamingClasses()
{
    BuildSettings::RegisterClassCallbacks();
    AssetBundle::RegisterClassCallbacks();
    ResourceManager::RegisterClassCallbacks();
    PreloadData::RegisterClassCallbacks();
    InstallProceduralOutputCacheStore();
}
