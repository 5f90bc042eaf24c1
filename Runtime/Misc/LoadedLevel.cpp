#include "Runtime/Misc/LoadedLevel.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Misc/KeyboardShell.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/SceneIntegration.h"

namespace
{
// Hide flag 4: the scene unload skips the object.
constexpr int kKeptThroughUnloadHideFlag = 4;
// The file-name prefix of a level held in a memory stream.
constexpr const char* kMemoryStreamLevelPrefix = "BuildPlayer-";

std::string FormatIndexed(const char* format, int32_t index)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, index);
    return text;
}

// Drops the ids of objects that no longer exist (the last id takes the
// place of a dropped one) and collects every live kept object with all it
// references.
std::set<int32_t> CollectKeptObjects(std::vector<int32_t>& ids)
{
    std::set<int32_t> collected;
    PersistentManager* persistent = PersistentManagerInstance();
    size_t position = 0;
    while (position < ids.size())
    {
        Object* object = ids[position] != 0 ? FindLiveObject(ids[position]) : nullptr;
        if (object == nullptr)
        {
            ids[position] = ids.back();
            ids.pop_back();
            continue;
        }
        if (persistent != nullptr)
            persistent->CollectReferencedObjects(*object, collected);
        else
            collected.insert(ids[position]);
        ++position;
    }
    return collected;
}
} // namespace

void LoadedLevelState::Reset(int32_t index)
{
    loadedLevelIndex = index;
    dontDestroyIds.clear();
    loadedByName = false;
    loadedLevelName.clear();
    pendingLevelName.clear();
}

LoadedLevelState& GetLoadedLevelState()
{
    static LoadedLevelState s_State;
    return s_State;
}

bool IsLevelInMemoryStream(const std::string& name)
{
    PersistentManager* persistent = PersistentManagerInstance();
    return persistent != nullptr && persistent->IsMemoryStreamLoaded(kMemoryStreamLevelPrefix + name);
}

std::string LevelFileForIndex(int32_t index)
{
    const BuildSettings* build = BuildSettingsIfPresent();
    if (build == nullptr || index < 0 || index >= build->GetSceneCount())
        return std::string();
    if (index == 0)
        return "mainData";
    return FormatIndexed("level%d", index - 1);
}

bool ResolveLevelFiles(const std::string& name, int32_t index, std::string& outLevelFile,
                       std::string& outSharedAssetsFile, int32_t& outIndex)
{
    outLevelFile.clear();
    outSharedAssetsFile.clear();
    outIndex = -1;
    if (index == -1)
    {
        if (IsLevelInMemoryStream(name))
        {
            outLevelFile = kMemoryStreamLevelPrefix + name;
            outSharedAssetsFile = kMemoryStreamLevelPrefix + name + ".sharedAssets";
            GetLoadedLevelState().pendingLevelName = name;
            return true;
        }
        const BuildSettings* build = BuildSettingsIfPresent();
        index = build != nullptr ? build->GetSceneIndexByName(name.c_str()) : -1;
    }
    const std::string levelFile = LevelFileForIndex(index);
    if (!levelFile.empty() && RegularFileExists(levelFile))
    {
        outLevelFile = levelFile;
        outIndex = index;
        outSharedAssetsFile = FormatIndexed("sharedassets%d.assets", index);
        return true;
    }
    char message[512];
    std::snprintf(message, sizeof(message),
                  "Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\n"
                  "To add a level to the build settings use the menu File->Build Settings...",
                  name.c_str(), index);
    ErrorString(message);
    return false;
}

void RegisterDontDestroyOnLoad(Object* object)
{
    // Scripts ask again every frame or every scene; one entry per object
    // keeps the list, and the walk at each load, from growing without end.
    std::vector<int32_t>& ids = GetLoadedLevelState().dontDestroyIds;
    const int32_t id = object != nullptr ? object->GetInstanceID() : 0;
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

void CompleteLevelLoad(int32_t levelIndex, const std::string& levelFile, AwakeAfterLoadQueue& queue)
{
    // A keyboard opened for the old level has no owner in the new one.
    OrvelCloseKeyboard();
    LoadedLevelState& state = GetLoadedLevelState();
    // Mark what survives so the unload keeps it; only the marks this load
    // set are taken off again.
    std::vector<int32_t> marked;
    for (int32_t id : CollectKeptObjects(state.dontDestroyIds))
    {
        Object* object = FindLiveObject(id);
        if (object == nullptr || (object->GetHideFlags() & kKeptThroughUnloadHideFlag) != 0)
            continue;
        object->SetHideFlags(object->GetHideFlags() | kKeptThroughUnloadHideFlag);
        marked.push_back(id);
    }
    AudioPauseEveryVideoTexture();
    UnloadCurrentScene();
    for (int32_t id : marked)
    {
        if (Object* object = FindLiveObject(id))
            object->SetHideFlags(object->GetHideFlags() & ~kKeptThroughUnloadHideFlag);
    }

    state.loadedLevelIndex = levelIndex;
    state.loadedByName = false;
    if (levelIndex < 0)
    {
        state.loadedByName = true;
        // The pending name is that of the last level resolved; with two such
        // loads queued it already names the later one. The level's own file
        // carries its name.
        const size_t prefixLength = std::strlen(kMemoryStreamLevelPrefix);
        state.loadedLevelName = levelFile.compare(0, prefixLength, kMemoryStreamLevelPrefix) == 0
                                    ? levelFile.substr(prefixLength)
                                    : state.pendingLevelName;
        state.pendingLevelName.clear();
    }
    IntegrateLoadedScene(levelFile, queue);
    SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, MessageData::FromInt(levelIndex));
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Invoke();
    if (TimeManager* time = TimeManager::Get())
        time->MarkLevelLoaded();
}

std::string LoadedLevelName()
{
    const LoadedLevelState& state = GetLoadedLevelState();
    if (state.loadedLevelIndex >= 0)
    {
        const BuildSettings* build = BuildSettingsIfPresent();
        return build != nullptr ? std::string(build->GetSceneName(state.loadedLevelIndex).c_str()) : std::string();
    }
    if (state.loadedByName)
        return state.loadedLevelName;
    return std::string();
}
