/*
 * Fills the image it is handed with the probe classes. FrameProbe is described here member by
 * member, while the other four probes add themselves through their own registration functions,
 * called with the same image. The game's image is opened before the first class is built.
 */
#include "tools/GameProbe/GameProbeScriptImage.h"
#include "Game/GameScriptImage.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/SceneClasses.h"
#include "tools/GameProbe/BossProbe.h"
#include "tools/GameProbe/EndingProbe.h"
#include "tools/GameProbe/FrameProbe.h"
#include "tools/GameProbe/SubmitProbe.h"
#include "tools/GameProbe/TimedLevelProbe.h"

void RegisterGameProbeScriptImage(Durnex::Image* image)
{
    using namespace Durnex;
    // The hero's body class comes from the game's image.
    OpenImage(kGameImageName);
    // Marks the four engine callbacks private; the event handlers below are registered with the
    // default options.
    constexpr MemberOptions kCallback{.flags = kMethodPrivate};
    ClassBuilder<FrameProbe>(image, "", "FrameProbe")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Field("logInterval", &FrameProbe::logInterval)
        .Field("framesSeen", &FrameProbe::framesSeen)
        .Method<&FrameProbe::OnEnable>("OnEnable", kCallback)
        .Method<&FrameProbe::OnDisable>("OnDisable", kCallback)
        .Method<&FrameProbe::Start>("Start", kCallback)
        .Method<&FrameProbe::Update>("Update", kCallback)
        .Method<&FrameProbe::OnEnemyDamaged>("OnEnemyDamaged")
        .Method<&FrameProbe::OnEnemyDied>("OnEnemyDied")
        .Method<&FrameProbe::OnPlayerStarted>("OnPlayerStarted")
        .Method<&FrameProbe::OnCoinsChanged>("OnCoinsChanged")
        .Method<&FrameProbe::OnHeroDamaged>("OnHeroDamaged")
        .Method<&FrameProbe::OnLevelCompleted>("OnLevelCompleted")
        .Build();
    // A probe class whose registration is not called from here does not get into the image through
    // this function.
    RegisterTimedLevelProbe(image);
    RegisterBossProbe(image);
    RegisterEndingProbe(image);
    RegisterSubmitProbe(image);
}
