#pragma once
// The short sound clips the game's objects hold in their scene fields: the
// hero's steps, strikes, jumps and hurt, coins, enemies, the boss and its
// shots, moving ledges, shattering targets and the menu's buttons. Each is
// a generated Ogg Vorbis tone (tools/GameAssetWriter) of a fraction of a
// second, made once under the sound's name in the level's asset home (the
// bundle's shared assets file) and shared by every scene holding it; the
// same request writes the same bytes.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/AudioClasses.h"

class AudioClip;
class LevelFile;

namespace GameData
{
enum class LevelSound
{
    kFootstep,
    kStrike1,
    kStrike2,
    kStrike3,
    kJump,
    kDoubleJump,
    kLand,
    kAreaEntered,
    kVoice,
    kHurt,
    kCoin,
    kEnemyHit,
    kEnemyDeath,
    kBossHit,
    kBossDeath,
    kShotLaunch,
    kShotBurst,
    kSeekerLaunch,
    kSeekerHit,
    kLedgeTravel,
    kTargetShatter,
    kTargetDebris,
    kMenuClick,
    kMenuDenied,
    kMenuPurchase,
    kMenuSelect,
};

using ClipRef = Durnex::Ref<OrvelEngine::AudioClip>;
using ClipArray = Durnex::Ref<Durnex::Array<ClipRef>>;

// The clip of the sound in the level's asset home; null, with a logged
// error, when it cannot be made.
ClipRef LevelClip(LevelFile& level, LevelSound sound);
// The clips as an array, in the order given.
ClipArray LevelClips(LevelFile& level, std::initializer_list<LevelSound> sounds);
// The menu's and the intro's music: a slow sweep of a few seconds below the
// areas' pitches, at the music's headroom, in the level's asset home.
AudioClip* MenuMusicClip(LevelFile& level);
// The ending's music: a slow rising sweep of its own, at the same headroom.
AudioClip* EndingMusicClip(LevelFile& level);
// The chime after upgrade `index` (0-9) is bought: each a pitch of its own.
ClipRef UpgradeClip(LevelFile& level, int32_t index);
} // namespace GameData
