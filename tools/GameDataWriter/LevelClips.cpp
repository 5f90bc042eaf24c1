/*
 * Looks up a sound's tone in a fixed table and hands back a script reference to the clip generated
 * from it. Single sounds, arrays, upgrade chimes and the two music tracks all end in
 * SharedToneClip, which gets the level, a clip name, a length and two frequencies. Clips are
 * shared by name, so a new tone needs a name that no other tone uses.
 */
#include "tools/GameDataWriter/LevelClips.h"
#include <string>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameDataWriter/ResourcesWriter.h"

namespace GameData
{
namespace
{
// One row per sound: the tone glides from startFrequency to endFrequency over its seconds, so
// Footstep falls from 180 to 140 in 0.06.
struct SoundTone
{
    LevelSound sound;
    const char* name;
    double seconds;
    double startFrequency;
    double endFrequency;
};
// Short enough that a bundle holding every one stays small; each sound has a
// contour of its own (rising jumps, falling hits and deaths).
constexpr SoundTone kTones[] = {
    {LevelSound::kFootstep, "Footstep", 0.06, 180.0, 140.0},
    {LevelSound::kStrike1, "Strike1", 0.1, 900.0, 500.0},
    {LevelSound::kStrike2, "Strike2", 0.1, 1000.0, 600.0},
    {LevelSound::kStrike3, "Strike3", 0.1, 1100.0, 700.0},
    {LevelSound::kJump, "Jump", 0.12, 400.0, 800.0},
    {LevelSound::kDoubleJump, "DoubleJump", 0.12, 600.0, 1100.0},
    {LevelSound::kLand, "Land", 0.08, 200.0, 120.0},
    {LevelSound::kAreaEntered, "AreaEntered", 0.2, 500.0, 700.0},
    {LevelSound::kVoice, "Voice", 0.3, 300.0, 350.0},
    {LevelSound::kHurt, "Hurt", 0.2, 300.0, 150.0},
    {LevelSound::kCoin, "Coin", 0.1, 1300.0, 1700.0},
    {LevelSound::kEnemyHit, "EnemyHit", 0.1, 500.0, 300.0},
    {LevelSound::kEnemyDeath, "EnemyDeath", 0.3, 400.0, 100.0},
    {LevelSound::kBossHit, "BossHit", 0.12, 300.0, 200.0},
    {LevelSound::kBossDeath, "BossDeath", 0.6, 200.0, 60.0},
    {LevelSound::kShotLaunch, "ShotLaunch", 0.15, 700.0, 400.0},
    {LevelSound::kShotBurst, "ShotBurst", 0.25, 250.0, 80.0},
    {LevelSound::kSeekerLaunch, "SeekerLaunch", 0.15, 900.0, 1200.0},
    {LevelSound::kSeekerHit, "SeekerHit", 0.15, 500.0, 200.0},
    {LevelSound::kLedgeTravel, "LedgeTravel", 0.5, 110.0, 120.0},
    {LevelSound::kTargetShatter, "TargetShatter", 0.15, 1500.0, 900.0},
    {LevelSound::kTargetDebris, "TargetDebris", 0.2, 600.0, 300.0},
    {LevelSound::kMenuClick, "MenuClick", 0.06, 1200.0, 1000.0},
    {LevelSound::kMenuDenied, "MenuDenied", 0.2, 300.0, 200.0},
    {LevelSound::kMenuPurchase, "MenuPurchase", 0.3, 660.0, 990.0},
    {LevelSound::kMenuSelect, "MenuSelect", 0.08, 880.0, 940.0},
};

// Checks for null first because ScriptOf takes a reference; a clip that was not made becomes an
// empty reference.
ClipRef Made(AudioClip* clip)
{
    return clip != nullptr ? LevelFile::ScriptOf<OrvelEngine::AudioClip>(*clip) : ClipRef();
}
} // namespace

ClipRef LevelClip(LevelFile& level, LevelSound sound)
{
    // The match is on the enum value, not the row's position, so rows may be reordered freely.
    for (const SoundTone& tone : kTones)
        if (tone.sound == sound)
            return Made(SharedToneClip(level, tone.name, tone.seconds, tone.startFrequency, tone.endFrequency, false));
    // Reached when an enumerator has no row; the number logged is its place in LevelSound counting
    // from 0, so 4 means kJump.
    ErrorString(FormatString("No tone is set for the level sound %d", static_cast<int>(sound)));
    return ClipRef();
}

// A sound that fails leaves a null at its own index, so the length and the other positions still
// match the list.
ClipArray LevelClips(LevelFile& level, std::initializer_list<LevelSound> sounds)
{
    ClipArray clips = Durnex::Array<ClipRef>::New(static_cast<int32_t>(sounds.size()));
    int32_t i = 0;
    for (LevelSound sound : sounds)
        (*clips)[i++] = LevelClip(level, sound);
    return clips;
}

// Returns the native clip, not a script reference, so a caller must check for null before passing
// it to ScriptOf.
AudioClip* MenuMusicClip(LevelFile& level)
{
    return SharedToneClip(level, "MenuMusic", 4.0, 165.0, 247.5, true);
}

AudioClip* EndingMusicClip(LevelFile& level)
{
    return SharedToneClip(level, "EndingMusic", 4.0, 196.0, 294.0, true);
}

ClipRef UpgradeClip(LevelFile& level, int32_t index)
{
    // Each index adds 60 to the starting pitch and the chime rises by half: index 0 goes from 520
    // to 780, index 9 from 1060 to 1590. The index is not range-checked.
    const double pitch = 520.0 + 60.0 * index;
    return Made(SharedToneClip(level, FormatString("Upgrade%d", index).c_str(), 0.15, pitch, pitch * 1.5, false));
}
} // namespace GameData
