/*
 * Watches one PatternBoss by polling it and listens to two static ScreenFader events, logging both
 * with the current frame number. Start picks the boss and takes the first look, Update looks
 * again, and Look compares what it reads with the last logged pair. The event handlers do not
 * depend on that polling, so they log even when Start found no boss.
 */
#include "tools/GameProbe/BossProbe.h"
#include <string>
#include "Game/Menus.h"
#include "Game/World/Enemies.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "tools/GameProbe/ProbeLog.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
constexpr const char* kBossProbePrefix = "BossProbe";

using ProbeLog::Log;

std::string FramePrefix()
{
    return std::string(kBossProbePrefix) + " frame=" + std::to_string(E::Time::get_frameCount());
}
} // namespace

const char* BossProbe::StateName(int32_t state)
{
    switch (static_cast<BossState>(state))
    {
    case BossState::Waiting: return "Waiting";
    case BossState::Dive: return "Dive";
    case BossState::Stalk: return "Stalk";
    case BossState::Spiral: return "Spiral";
    case BossState::Diagonal: return "Diagonal";
    case BossState::Summon: return "Summon";
    }
    // Reached by a number outside the enum, since the cast does not check its range.
    return "Unknown";
}

void BossProbe::OnEnable()
{
    using Plain = Durnex::Delegate<void()>;
    Ref<BossProbe> self(this);
    // Both delegates stay in fields so that OnDisable can hand the same ones back to the remove
    // calls.
    m_DefeatedHandler = Plain::Create<&BossProbe::OnBossDefeated>(self);
    m_AreaDefeatedHandler = Plain::Create<&BossProbe::OnAreaBossDefeated>(self);
    ScreenFader::add_BossDefeated(m_DefeatedHandler);
    ScreenFader::add_AreaBossDefeated(m_AreaDefeatedHandler);
}

void BossProbe::OnDisable()
{
    ScreenFader::remove_BossDefeated(m_DefeatedHandler);
    ScreenFader::remove_AreaBossDefeated(m_AreaDefeatedHandler);
}

void BossProbe::OnBossDefeated()
{
    Log(FramePrefix() + " event=BossDefeated");
}

void BossProbe::OnAreaBossDefeated()
{
    Log(FramePrefix() + " event=AreaBossDefeated");
}

void BossProbe::Start()
{
    Ref<Durnex::Array<Ref<PatternBoss>>> bosses = E::Object::FindObjectsOfType<PatternBoss>();
    // The search runs only here and takes the first element, so a boss spawned later is not picked
    // up.
    if (bosses->get_Length() > 0 && (*bosses)[0])
    {
        m_Boss = (*bosses)[0];
        m_HitPoints = m_Boss->GetComponent<BossHitPoints>();
        seen = true;
    }
    Look();
}

void BossProbe::Update()
{
    Look();
}

void BossProbe::Look()
{
    // Without seen, a scene that never had a boss would log Gone; without gone, the line would
    // repeat at each Update.
    if (!seen || gone)
        return;
    // A destroyed boss compares equal to null.
    if (!m_Boss)
    {
        gone = true;
        Log(FramePrefix() + " state=Gone");
        return;
    }
    const int32_t state = static_cast<int32_t>(m_Boss->state);
    // A boss without BossHitPoints reads as -1. After state Stalk with 60 points is logged, a look
    // finding the same pair stays silent, and one finding 55 logs again.
    const int32_t hitPoints = m_HitPoints ? m_HitPoints->hitPoints : -1;
    if (state == lastState && hitPoints == lastHitPoints)
        return;
    lastState = state;
    lastHitPoints = hitPoints;
    Log(FramePrefix() + " state=" + StateName(state) + " hp=" + std::to_string(hitPoints));
}

void RegisterBossProbe(Durnex::Image* image)
{
    using namespace Durnex;
    constexpr MemberOptions kCallback{.flags = kMethodPrivate};
    // The fields follow the header's order, which is the order scenes store them in.
    ClassBuilder<BossProbe>(image, "", "BossProbe")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Field("lastState", &BossProbe::lastState)
        .Field("lastHitPoints", &BossProbe::lastHitPoints)
        .Field("seen", &BossProbe::seen)
        .Field("gone", &BossProbe::gone)
        .Method<&BossProbe::OnEnable>("OnEnable", kCallback)
        .Method<&BossProbe::OnDisable>("OnDisable", kCallback)
        .Method<&BossProbe::Start>("Start", kCallback)
        .Method<&BossProbe::Update>("Update", kCallback)
        .Method<&BossProbe::OnBossDefeated>("OnBossDefeated")
        .Method<&BossProbe::OnAreaBossDefeated>("OnAreaBossDefeated")
        .Build();
}
