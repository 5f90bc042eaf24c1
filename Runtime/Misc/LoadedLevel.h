#pragma once
#include <cstdint>
#include <string>
#include <vector>

class AwakeAfterLoadQueue;
class Object;

// The record of the loaded level, kept across level loads: which level is
// loaded, the objects that survive loads, and the names of levels loaded
// from memory streams. Main thread only.
struct LoadedLevelState
{
    // Build index; -1 until the first level; negative for a level loaded
    // by name from a memory stream.
    int32_t loadedLevelIndex = -1;
    std::vector<int32_t> dontDestroyIds;
    bool loadedByName = false;
    std::string loadedLevelName;
    std::string pendingLevelName;

    // Index `index`, no kept objects, no names.
    void Reset(int32_t index);
};

LoadedLevelState& GetLoadedLevelState();

// The data files of a level: by build index, or by name (index -1) through
// the build settings' scene names (leaf name without extension, ignoring
// case) or a level held in a memory stream. False, with the logged error,
// when the level is in neither.
bool ResolveLevelFiles(const std::string& name, int32_t index, std::string& outLevelFile,
                       std::string& outSharedAssetsFile, int32_t& outIndex);
// Whether "BuildPlayer-<name>" is a serialized file loaded from memory.
bool IsLevelInMemoryStream(const std::string& name);
// The level file of build index `index`: "mainData" for 0, "level<i-1>"
// after that; empty outside the build settings.
std::string LevelFileForIndex(int32_t index);

// Keeps the object through level loads (0 for null, dropped at the next
// load).
void RegisterDontDestroyOnLoad(Object* object);

// The main-thread end of a replacing level load (installed on the preload
// manager): the kept objects survive the unload, the level is integrated,
// the scripts hear "OnLevelWasLoaded".
void CompleteLevelLoad(int32_t levelIndex, const std::string& levelFile, AwakeAfterLoadQueue& queue);

// The scripts' loaded level name: the build settings' scene name of the
// index, else the memory-stream level's name, else empty.
std::string LoadedLevelName();
