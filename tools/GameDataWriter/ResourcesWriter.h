#pragma once
// The assets the game loads by path at run time: the areas' setup prefabs,
// the level music, the health bars, the collectibles' displays and the
// HUD's and the results' clips. They are stored in the shared assets file
// beside its preload data, and the resource manager of the global managers
// file lists each under its path (lowered, as every lookup lowers the
// path asked for) with the assets it needs, so the player's
// "OrvelEngine.Resources::Load" finds them there.
//
// Make() builds them all before the scenes are written; the resource
// manager is filled while the global managers file is written (its
// references point into the shared assets file); Write() then writes that
// file. The same run gives the same bytes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "tools/GameDataWriter/LevelFile.h"

class AudioClip;
class ResourceManager;
class SceneFileWriter;

// An Ogg Vorbis clip of a tone sweeping from the start to the end
// frequency, stored in `file` under the last part of `name`; music is
// decoded while it plays, other clips at load. Null, with a logged error,
// when it cannot be made.
AudioClip* MakeToneClip(SceneFileWriter& file, const char* name, double seconds, double startFrequency, double endFrequency,
                        bool music);

// The clip MakeToneClip makes, made once in the level's asset home under a
// key of its name and tone, and shared by every scene asking for it.
AudioClip* SharedToneClip(LevelFile& level, const char* name, double seconds, double startFrequency, double endFrequency,
                          bool music);

// One music clip the writer makes: its path and the length written.
struct GameMusicClip
{
    const char* path;
    double seconds;
};

class GameResources
{
public:
    // False, with a logged error, when an asset cannot be made.
    bool Make();
    // Fills `manager`, which `globals` writes, with the resources' paths
    // and dependencies, referring into the shared assets file (named as
    // the data folder names it).
    void FillManager(ResourceManager& manager, SceneFileWriter& globals, const char* sharedAssetsFile) const;
    // The shared assets file: the preload data at path id 1, then the resources.
    bool Write(const std::string& path);

    // The music clips and the lengths they are written with (tests hold the decoded clips to them).
    static const std::vector<GameMusicClip>& MusicClips();
    // The one-shot clips loaded by path, each a short tone.
    static const std::vector<const char*>& SoundClipPaths();
    // Every collectible display's path: "Collectibles/Item_<area>_L<level>_<item>".
    static std::vector<std::string> CollectibleDisplayPaths();
    // The file the resources are made in: the scenes' asset home.
    LevelFile& File() { return m_File; }

private:
    // Adds the objects made since `firstObject` under `path`.
    void Register(const std::string& path, ::Object& asset, size_t firstObject);
    bool MakeClip(const char* path, double seconds, double startFrequency, double endFrequency, bool music);
    void MakeSetup(const char* path);
    void MakeHealthBar();
    void MakeBossHealthBar();
    void MakeCollectibleDisplay(const std::string& path, const std::string& itemName);

    struct Entry
    {
        std::string path;
        int32_t asset = 0;
        std::vector<int32_t> dependencies;
    };
    LevelFile m_File;
    std::vector<Entry> m_Entries;
    // Every object of the file: (instance id, path id).
    std::vector<std::pair<int32_t, int32_t>> m_Objects;
    // The sheet's texture and material (the first objects of the file), which every drawn asset needs.
    size_t m_SheetObjects = 0;
    bool m_Made = false;
};
