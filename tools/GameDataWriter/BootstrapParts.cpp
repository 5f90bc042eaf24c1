/*
 * Builds the prefabs a level clones when it starts, and the one object that points to them.
 * AddSceneBootstrap makes each prefab under the given parent, fills the script fields that need
 * clips or other prefabs, and last stores references to the prefabs in the slots of a
 * SceneBootstrap script. Small helpers make the tones, coins and drop lists and turn native
 * objects into script references. Where a script call returns null, its fields are skipped and the
 * object stays in the level without them.
 */
#include "tools/GameDataWriter/BootstrapParts.h"
#include "Game/Core.h"
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
#include "Game/World/Level.h"
#include "GameServices/GameServicesScriptImage.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "ScriptAPI/AudioClasses.h"
#include "tools/GameDataWriter/LevelClips.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameDataWriter/ResourcesWriter.h"

namespace
{
namespace N = GameNames;
using namespace GameData;
using GameObjectRef = Durnex::Ref<OrvelEngine::GameObject>;

// The object is made at the origin and then moved under the prefab parent, so an inactive parent
// keeps it inactive as well. The tag is optional; most callers leave it null.
GameObject& PrefabWithTag(LevelFile& level, GameObject& prefabs, const char* name, const char* tag = nullptr)
{
    GameObject& prefab = level.Object(name, 0.0F, 0.0F, 0, tag);
    SceneFileWriter::SetParent(prefab, prefabs);
    return prefab;
}

// Gives a script reference to a shared tone. The second frequency is 0.8 of the first, so 990 is
// paired with 792. If no clip can be had the reference is null, and callers store it unchecked.
Durnex::Ref<OrvelEngine::AudioClip> Clip(LevelFile& level, const char* name, double seconds, double frequency)
{
    AudioClip* clip = SharedToneClip(level, name, seconds, frequency, frequency * 0.8, false);
    if (clip == nullptr)
        return nullptr;
    return LevelFile::ScriptOf<OrvelEngine::AudioClip>(*clip);
}

// A coin thrown out of a defeated enemy: it bounces on the ground, then waits to be picked up.
GameObject& CoinDrop(LevelFile& level, GameObject& prefabs, const char* name, int32_t value, float size,
                     const GameData::ClipRef& collectSound)
{
    GameObject& drop = PrefabWithTag(level, prefabs, name);
    // The box and the picture take the same size, so what is drawn matches what collides; change
    // them together.
    level.Box(drop, size, size, true);
    level.KinematicBody(drop);
    level.Draw(drop, "Drop", size, size, 5);
    if (auto* pickup = level.Script<CoinPickup>(drop, kGameImageName, "CoinPickup"))
    {
        pickup->coinValue = value;
        pickup->collectSound = collectSound;
    }
    if (auto* mover = level.Script<DroppedItem>(drop, kGameImageName, "DroppedItem"))
    {
        // The mask holds one bit per layer, so the layer number becomes a shift: a layer 3 would
        // give the mask 8.
        mover->groundMask = OrvelEngine::LayerMask{1 << kGroundLayer};
        mover->useGravity = true;
        mover->gravity = 20.0F;
    }
    return drop;
}

using Prefabs = DropTable::Prefabs;
// Order is kept and entries may repeat: the same coin passed twice gives two references to one
// prefab, which stand for two drops.
Prefabs List(std::initializer_list<GameObject*> drops)
{
    Prefabs list = Durnex::Array<GameObjectRef>::New(static_cast<int32_t>(drops.size()));
    int32_t i = 0;
    for (GameObject* drop : drops)
        (*list)[i++] = LevelFile::ScriptOf<OrvelEngine::GameObject>(*drop);
    return list;
}

// The drop table: each code's list, and the lists an owned upgrade switches
// to, entry for entry the same drops worth more.
void AddDropTable(LevelFile& level, GameObject& table, GameObject& prefabs)
{
    const GameData::ClipRef coinClip = GameData::LevelClip(level, GameData::LevelSound::kCoin);
    // These two prefabs, worth 1 and 2, make up all the lists below. An upgraded list keeps its
    // number of entries and swaps some coins for big ones: A goes from 1 to 2, C from 2 to 3 and D
    // from 3 to 5.
    GameObject& coin = CoinDrop(level, prefabs, "CoinDrop", 1, 0.3F, coinClip);
    GameObject& bigCoin = CoinDrop(level, prefabs, "BigCoinDrop", 2, 0.4F, coinClip);
    auto* drops = level.Script<DropTable>(table, kGameImageName, "DropTable");
    if (drops == nullptr)
        return;
    drops->prefabA = LevelFile::ScriptOf<OrvelEngine::GameObject>(coin);
    drops->prefabB = LevelFile::ScriptOf<OrvelEngine::GameObject>(bigCoin);
    drops->listA = List({&coin});
    drops->listAUpgraded = List({&bigCoin});
    drops->listB = List({&coin, &coin});
    drops->listC = List({&coin, &coin});
    drops->listCUpgraded = List({&bigCoin, &coin});
    drops->listD = List({&coin, &coin, &coin});
    drops->listDUpgraded = List({&bigCoin, &coin, &bigCoin});
}

// The level music: a looping two-dimensional source the music player fills with the area's clip.
GameObject& AddMusicPrefab(LevelFile& level, GameObject& prefabs)
{
    GameObject& music = PrefabWithTag(level, prefabs, N::kMusicObjectName);
    auto& source = level.Scene().AddComponent<AudioSource>(music);
    source.SetLoop(true);
    // The source has no clip at this point, so it must not start by itself; playing waits for the
    // music player.
    source.SetPlayOnAwake(false);
    level.Script<MusicPlayer>(music, kGameImageName, "MusicPlayer");
    return music;
}
} // namespace

void AddSceneBootstrap(LevelFile& level, GameObject& prefabs)
{
    // The holders come first: the managers after them find them by tag as they wake.
    GameObject& sounds = PrefabWithTag(level, prefabs, N::kSoundHolderName, N::kSoundHolderTag);
    GameObject& drops = PrefabWithTag(level, prefabs, N::kDropHolderName, N::kDropHolderTag);
    GameObject& soundEffects = PrefabWithTag(level, prefabs, "SoundEffects");
    level.Script(soundEffects, kGameImageName, "SoundEffects");
    GameObject& input = PrefabWithTag(level, prefabs, "InputMapper");
    level.Script(input, kGameImageName, "InputMapper");
    GameObject& controllers = PrefabWithTag(level, prefabs, "ControllerWatcher");
    level.Script(controllers, kGameImageName, "ControllerWatcher");

    GameObject& eventSounds = PrefabWithTag(level, prefabs, "EventSounds");
    if (auto* clips = level.Script<EventSounds>(eventSounds, kGameImageName, "EventSounds"))
    {
        clips->itemFoundClip = Clip(level, "ItemFound", 0.4, 990.0);
        clips->deathClip = Clip(level, "HeroDied", 0.5, 220.0);
        clips->timeUpClip = Clip(level, "TimeUp", 0.5, 330.0);
        // The array length and the loop bound must agree. The clips are named EndPanel1 to
        // EndPanel3 and rise by 110 each time: 440, 550, 660.
        clips->endPanelClips = Durnex::Array<EventSounds::ClipRef>::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*clips->endPanelClips)[i] = Clip(level, FormatString("EndPanel%d", i + 1).c_str(), 0.6, 440.0 + 110.0 * i);
    }

    GameObject& reward = PrefabWithTag(level, prefabs, "RewardSpawner");
    // The reward needs its own prefab because its coin is worth 5, while the drop table's coins
    // are worth 1 and 2.
    GameObject& rewardDrop =
        CoinDrop(level, prefabs, "RewardDrop", 5, 0.5F, GameData::LevelClip(level, GameData::LevelSound::kCoin));
    if (auto* spawner = level.Script<RewardSpawner>(reward, kGameImageName, "RewardSpawner"))
    {
        spawner->prefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(rewardDrop);
        spawner->rewardClip = Clip(level, "Reward", 0.5, 880.0);
    }
    GameObject& table = PrefabWithTag(level, prefabs, "DropTable");
    AddDropTable(level, table, prefabs);
    GameObject& achievements = PrefabWithTag(level, prefabs, "AchievementReporter");
    level.Script(achievements, kGameServicesImageName, "AchievementReporter");
    GameObject& spawned = PrefabWithTag(level, prefabs, N::kSpawnContainerTag, N::kSpawnContainerTag);

    GameObject& music = AddMusicPrefab(level, prefabs);
    // Unlike the prefabs it points to, this object is not put under the prefab parent, as an
    // inactive parent would keep its script from running.
    GameObject& holder = level.Object("SceneBootstrap", 0.0F, 0.0F);
    auto* bootstrap = level.Script<SceneBootstrap>(holder, kGameImageName, "SceneBootstrap");
    if (bootstrap == nullptr)
        return;
    // The slots take references of the base object type, so each game object is converted here
    // before it is stored.
    auto ref = [](GameObject& object) { return Durnex::Ref<OrvelEngine::Object>(LevelFile::ScriptOf<OrvelEngine::Object>(object)); };
    // The slot numbers carry the order: the two tagged holders sit in slots 1 and 2, ahead of the
    // managers that look for them. The music has a slot outside the numbering.
    bootstrap->managerPrefab1 = ref(sounds);
    bootstrap->managerPrefab2 = ref(drops);
    bootstrap->managerPrefab3 = ref(soundEffects);
    bootstrap->musicPrefab = ref(music);
    bootstrap->managerPrefab4 = ref(input);
    bootstrap->managerPrefab5 = ref(controllers);
    bootstrap->managerPrefab6 = ref(eventSounds);
    bootstrap->managerPrefab7 = ref(reward);
    bootstrap->managerPrefab8 = ref(table);
    bootstrap->managerPrefab9 = ref(achievements);
    bootstrap->managerPrefab10 = ref(spawned);
}
