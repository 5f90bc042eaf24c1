/*
 * Drives one collection run and holds the callbacks other layers install for it.
 * UnloadUnusedAssets takes a collector through its four steps, times each one, then calls the
 * serialized file unloader and prints the totals. The callbacks live in file-level state without a
 * lock, so they should be installed before a run and left alone during it.
 */
#include "Runtime/BaseObject/UnusedAssets.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/UnusedAssetCollector.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
UnusedSerializedFilesUnloader s_SerializedFilesUnloader = nullptr;
UnusedAssetScriptHooks s_ScriptHooks = {};
bool s_HasScriptHooks = false;

double MillisecondsSince(double startSeconds)
{
    return (GetMonotonicSeconds() - startSeconds) * 1000.0;
}
} // namespace

void SetUnusedSerializedFilesUnloader(UnusedSerializedFilesUnloader unloader)
{
    s_SerializedFilesUnloader = unloader;
}

void SetUnusedAssetScriptHooks(const UnusedAssetScriptHooks* hooks)
{
    // The struct is copied, so the caller's may go away afterwards. The flag lets the collector
    // receive null instead of a struct full of null hooks.
    s_HasScriptHooks = hooks != nullptr;
    s_ScriptHooks = hooks != nullptr ? *hooks : UnusedAssetScriptHooks{};
}

void UnloadUnusedAssets(bool includeScriptReferences)
{
    const double start = GetMonotonicSeconds();
    // Serves twice: as the reference for the check after marking and for the printed count, where
    // 5000 before and 4200 after reports 800.
    const int objectsBefore = static_cast<int>(InstanceIdTable::Size());

    UnusedAssetCollector collector(includeScriptReferences, s_HasScriptHooks ? &s_ScriptHooks : nullptr);

    double stepStart = GetMonotonicSeconds();
    collector.FindLiveObjects();
    const double findMs = MillisecondsSince(stepStart);

    stepStart = GetMonotonicSeconds();
    collector.CreateObjectMapping();
    const double mappingMs = MillisecondsSince(stepStart);

    stepStart = GetMonotonicSeconds();
    collector.MarkObjects();
    const double markMs = MillisecondsSince(stepStart);

    // A lookup that loaded while marking breaks the marks (and can deadlock
    // the loading thread); the run goes on.
    if (static_cast<int>(InstanceIdTable::Size()) != objectsBefore)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    stepStart = GetMonotonicSeconds();
    collector.DeleteObjects();
    const double deleteMs = MillisecondsSince(stepStart);

    // Comes after DeleteObjects, because a file can be closed once its objects are gone.
    if (s_SerializedFilesUnloader != nullptr)
        s_SerializedFilesUnloader();
    const double totalMs = MillisecondsSince(start);

    const int objectsNow = static_cast<int>(InstanceIdTable::Size());
    ConsolePrint("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", objectsBefore - objectsNow,
                 objectsNow);
    ConsolePrint("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                 totalMs, findMs, mappingMs, markMs, deleteMs);
}
