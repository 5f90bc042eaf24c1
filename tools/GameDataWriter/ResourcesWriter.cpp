#include "tools/GameDataWriter/ResourcesWriter.h"
#include <algorithm>
#include <unordered_set>
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
#include "Game/Player.h"
#include "Game/View.h"
#include "Game/World/Enemies.h"
#include "Game/World/Level.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "tools/GameAssetWriter/GameAssetWriter.h"
#include "tools/GameDataWriter/GameBundleWriter.h"

namespace
{
namespace N = GameNames;
using namespace GameData;

// The areas and how many levels each has, as the menus and the next-level
// table number them (the bonus grid's levels are the final area's); every
// level gets its three collectible displays, though the bonus levels place
// no collectible to show them (left in, the shared file keeps its layout).
struct AreaLevels
{
    const char* area;
    int levels;
};
constexpr AreaLevels kAreaLevels[] = {
    {N::kFirstArea, 10}, {N::kSecondArea, 10}, {N::kThirdArea, 10}, {N::kFourthArea, 3}, {N::kFinalArea, 9}};
constexpr int kItemsPerLevel = 3;
} // namespace

const std::vector<GameMusicClip>& GameResources::MusicClips()
{
    static const std::vector<GameMusicClip> clips = {{N::kFirstAreaMusic, 4.0},
                                                     {N::kSecondAreaMusic, 4.5},
                                                     {N::kThirdAreaMusic, 5.0},
                                                     {N::kFourthAreaMusic, 3.5}};
    return clips;
}

const std::vector<const char*>& GameResources::SoundClipPaths()
{
    static const std::vector<const char*> paths = {N::kHudClickResource,     N::kFanfareResource,  N::kStarClipResource0,
                                                   N::kStarClipResource1,    N::kStarClipResource2, N::kCompletionClipResource,
                                                   N::kItemClipResource,     N::kSecretClipResource, N::kFinalClipResource};
    return paths;
}

std::vector<std::string> GameResources::CollectibleDisplayPaths()
{
    std::vector<std::string> paths;
    for (const AreaLevels& area : kAreaLevels)
        for (int level = 1; level <= area.levels; ++level)
            for (int item = 0; item < kItemsPerLevel; ++item)
                paths.push_back(FormatString("%s%s%s%d_%d", N::kItemPrefabPrefix, area.area, N::kItemPrefabLevelSeparator, level, item));
    return paths;
}

bool GameResources::Make()
{
    SceneFileWriter& file = m_File.Scene();
    ::Object* preload = SceneFileWriter::Make(ClassNameToId("PreloadData"));
    ORVEL_GUARD(preload != nullptr, "The shared assets' preload data cannot be made", false);
    file.Keep(*preload);
    file.AddAt(1, *preload);
    if (!m_File.Sprites().Start(file))
        return false;
    m_SheetObjects = file.AddedObjects().size();

    bool made = true;
    // Each area's music: a slow sweep of its own pitch range.
    double pitch = 220.0;
    for (const GameMusicClip& music : MusicClips())
    {
        made = MakeClip(music.path, music.seconds, pitch, pitch * 1.5, true) && made;
        pitch *= 1.25;
    }
    double tone = 660.0;
    for (const char* path : SoundClipPaths())
    {
        made = MakeClip(path, 0.3, tone, tone * 1.2, false) && made;
        tone += 110.0;
    }
    MakeSetup(N::kLevelSetupResource);
    MakeSetup(N::kFinalLevelSetupResource);
    MakeHealthBar();
    MakeBossHealthBar();
    int number = 0;
    for (const std::string& path : CollectibleDisplayPaths())
        MakeCollectibleDisplay(path, FormatString("Relic %d", ++number % kItemsPerLevel + 1));
    m_Objects = file.AddedObjects();
    m_Made = made && !m_File.Failed();
    return m_Made;
}

void GameResources::Register(const std::string& path, ::Object& asset, size_t firstObject)
{
    const std::vector<std::pair<int32_t, int32_t>> added = m_File.Scene().AddedObjects();
    Entry entry;
    entry.path = ToLowerAscii(path);
    entry.asset = asset.GetInstanceID();
    // What loading the asset brings along: the objects made for it, the
    // sheet it is cut from and the file's script assets (one per class, so
    // its components' scripts among them).
    std::unordered_set<int32_t> listed;
    auto depend = [&](int32_t id) {
        if (id != entry.asset && listed.insert(id).second)
            entry.dependencies.push_back(id);
    };
    for (size_t i = firstObject; i < added.size(); ++i)
        depend(added[i].first);
    if (firstObject < added.size() && asset.GetClassID() != AudioClip::kClassID)
    {
        for (size_t i = 1; i < m_SheetObjects; ++i)
            depend(added[i].first);
        for (const auto& [id, pathId] : added)
            if (::Object* object = FindLiveObject(id); object != nullptr && object->GetClassID() == DurnexScript::kClassID)
                depend(id);
    }
    m_Entries.push_back(std::move(entry));
}

namespace
{
// The mix's headroom: the music at full volume with three effects at their
// peaks together stays under full scale.
constexpr double kMusicAmplitude = 0.2;
constexpr double kEffectAmplitude = 0.25;
} // namespace

AudioClip* MakeToneClip(SceneFileWriter& file, const char* name, double seconds, double startFrequency, double endFrequency,
                       bool music)
{
    ToneClipRequest request;
    request.seconds = seconds;
    request.sampleRate = music ? 22050 : 44100;
    request.startFrequency = startFrequency;
    request.endFrequency = endFrequency;
    request.amplitude = music ? kMusicAmplitude : kEffectAmplitude;
    request.quality = music ? 0.0F : 0.3F;
    std::vector<uint8_t> ogg;
    std::string error;
    ORVEL_GUARD(WriteToneClip(request, ogg, error), FormatString("The clip %s cannot be made: %s", name, error.c_str()),
                nullptr);
    auto* clip = static_cast<AudioClip*>(SceneFileWriter::Make(AudioClip::kClassID));
    ORVEL_GUARD(clip != nullptr, "The audio clip class is not registered", nullptr);
    const std::string path = name;
    clip->SetName(path.substr(path.find_last_of('/') + 1).c_str());
    // The music is decoded as it plays; the short sounds once, at load.
    const int32_t loadType = music ? AudioClip::kCompressedInMemory : AudioClip::kDecompressOnLoad;
    // Without an audio system no sound is made: the clip only keeps its bytes.
    clip->InitFromMemory(ogg.data(), ogg.size(), false, false, loadType, kAudioKitSoundTypeOggVorbis, 0);
    if (clip->GetAudioData().Size() != ogg.size())
    {
        ErrorString(FormatString("The clip %s did not keep its bytes", name));
        DeleteObject(clip);
        return nullptr;
    }
    file.Keep(*clip);
    file.Add(*clip);
    return clip;
}

AudioClip* SharedToneClip(LevelFile& level, const char* name, double seconds, double startFrequency, double endFrequency,
                          bool music)
{
    LevelFile& home = level.AssetHome();
    const std::string key = FormatString("%s %g %g %g %d", name, seconds, startFrequency, endFrequency, music ? 1 : 0);
    if (::Object* made = home.SharedAsset(key))
        return static_cast<AudioClip*>(made);
    AudioClip* clip = MakeToneClip(home.Scene(), name, seconds, startFrequency, endFrequency, music);
    if (clip != nullptr)
        home.KeepShared(key, *clip);
    return clip;
}

bool GameResources::MakeClip(const char* path, double seconds, double startFrequency, double endFrequency, bool music)
{
    const size_t first = m_File.Scene().AddedObjects().size();
    AudioClip* clip = MakeToneClip(m_File.Scene(), path, seconds, startFrequency, endFrequency, music);
    if (clip == nullptr)
        return false;
    Register(path, *clip, first + 1);
    return true;
}

// The area's scenery, cloned into each of its levels. Its backdrop is the
// level camera's clear colour (AreaLevels.cpp): a quad covering everything
// the camera can show cost the software rasterizer more than the rest of
// the frame, for the same pixels.
void GameResources::MakeSetup(const char* path)
{
    const size_t first = m_File.Scene().AddedObjects().size();
    GameObject& root = m_File.Object(path, 0.0F, 0.0F);
    Register(path, root, first);
}

// The bar above a damaged enemy: a dark back and the red bar the script shortens.
void GameResources::MakeHealthBar()
{
    const size_t first = m_File.Scene().AddedObjects().size();
    GameObject& root = m_File.Object("HealthBar", 0.0F, 0.0F);
    GameObject& back = m_File.Child(root, "Back", 0.0F, 0.0F);
    m_File.Draw(back, "BarBack", 0.8F, 0.12F, 30);
    GameObject& bar = m_File.Child(root, "Bar", 0.0F, 0.0F);
    m_File.Draw(bar, "HealthBar", 0.76F, 0.08F, 31);
    if (auto* healthBar = m_File.Script<HealthBar>(root, kGameImageName, "HealthBar"))
        healthBar->bar = LevelFile::ScriptOf<OrvelEngine::Transform>(*bar.GetTransform());
    Register(N::kHealthBarPrefab, root, first);
}

// The boss's bar, hung from the top of the HUD's screen on the UI camera's layer.
void GameResources::MakeBossHealthBar()
{
    const size_t first = m_File.Scene().AddedObjects().size();
    GameObject& root = m_File.Object("BossHealthBar", 0.0F, 0.0F, kTouchButtonsLayer);
    // Below the HUD's collectible slots, which hang 0.4 down from the same top centre.
    GameObject& back = m_File.Child(root, "Back", 0.0F, -0.85F);
    m_File.Draw(back, "BarBack", 4.2F, 0.3F, 30);
    GameObject& bar = m_File.Child(root, "Bar", 0.0F, -0.85F);
    m_File.Draw(bar, "BossBar", 4.0F, 0.2F, 31);
    if (auto* stepBar = m_File.Script<StepHealthBar>(root, kGameImageName, "StepHealthBar"))
        stepBar->bar = LevelFile::ScriptOf<OrvelEngine::Transform>(*bar.GetTransform());
    Register(N::kBossHealthBarPrefab, root, first);
}

// A collectible's display: the item's sprite on its "Graphics" child, which
// glints (a two-frame loop) once the item is collected.
void GameResources::MakeCollectibleDisplay(const std::string& path, const std::string& itemName)
{
    const size_t first = m_File.Scene().AddedObjects().size();
    GameObject& root = m_File.Object("ItemDisplay", 0.0F, 0.0F);
    if (auto* display = m_File.Script<CollectibleDisplay>(root, kGameImageName, "CollectibleDisplay"))
        display->itemName = Durnex::NewString(itemName.c_str());
    GameObject& graphics = m_File.Child(root, N::kGraphicsChild, 0.0F, 0.0F);
    SpriteRenderer* renderer = m_File.Draw(graphics, "Item", 0.5F, 0.5F, 6);
    Sprite* small = m_File.Cut("Item", 0.4F, 0.4F);
    auto* animator = m_File.Script<SpriteAnimator>(graphics, kGameImageName, "SpriteAnimator");
    if (animator != nullptr && renderer != nullptr && small != nullptr)
    {
        animator->spriteRenderer = LevelFile::ScriptOf<OrvelEngine::SpriteRenderer>(*renderer);
        Durnex::Ref<SpriteFrameAnimation> glint = Durnex::New<SpriteFrameAnimation>();
        glint->name = Durnex::NewString(N::kFrameLoop);
        glint->frameRate = 6;
        glint->frames = Durnex::Array<Durnex::Ref<OrvelEngine::Sprite>>::New(2);
        (*glint->frames)[0] = LevelFile::ScriptOf<OrvelEngine::Sprite>(*renderer->GetSprite());
        (*glint->frames)[1] = LevelFile::ScriptOf<OrvelEngine::Sprite>(*small);
        glint->events = Durnex::Array<Durnex::Ref<SpriteFrameEvent>>::New(0);
        animator->animations = Durnex::Array<Durnex::Ref<SpriteFrameAnimation>>::New(1);
        (*animator->animations)[0] = glint;
    }
    Register(path, root, first);
}

void GameResources::FillManager(ResourceManager& manager, SceneFileWriter& globals, const char* sharedAssetsFile) const
{
    ResourceManager::Container container;
    ResourceManager::DependentAssets dependencies;
    for (const Entry& entry : m_Entries)
    {
        container.emplace(EngineString(entry.path.c_str()), PPtr<::Object>(entry.asset));
        ResourceManagerDependency dependency;
        dependency.m_Object = PPtr<::Object>(entry.asset);
        for (int32_t id : entry.dependencies)
            dependency.m_Dependencies.emplace_back(id);
        dependencies.push_back(std::move(dependency));
    }
    manager.SetContainer(std::move(container));
    manager.SetDependentAssets(std::move(dependencies));
    globals.ReferToFile(sharedAssetsFile, m_Objects);
}

bool GameResources::Write(const std::string& path)
{
    if (!m_Made)
        return false;
    return m_File.Scene().Write(path);
}
