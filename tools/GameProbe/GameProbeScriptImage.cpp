#include "tools/GameProbe/GameProbeScriptImage.h"
#include "Game/GameScriptImage.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "tools/GameProbe/BossProbe.h"
#include "tools/GameProbe/EndingProbe.h"
#include "tools/GameProbe/FrameProbe.h"

void RegisterGameProbeScriptImage(Durnex::Image* image)
{
    using namespace Durnex;
    // The hero's body class comes from the game's image.
    OpenImage(kGameImageName);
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
        .Build();
    RegisterBossProbe(image);
    RegisterEndingProbe(image);
}
