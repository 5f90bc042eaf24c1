/*
 * Follows a timed level through the static events of the session, the shatter objects and the
 * timer, and writes one frame-stamped log line for what each reports. OnEnable subscribes the
 * handlers and OnDisable takes the same ones off, while Start logs the opening state. Nothing
 * about the level is stored here: the timer is looked up again whenever a line needs its values,
 * so the probe also works in a scene that has none.
 */
#include "tools/GameProbe/TimedLevelProbe.h"
#include <cstdio>
#include <string>
#include "Game/Core.h"
#include "Game/World/Enemies.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
constexpr const char* kPrefix = "TimedLevelProbe";

void LogAtFrame(const std::string& text)
{
    // Gives the prefix, the frame and then the text, as in "TimedLevelProbe frame=30
    // event=LevelTimer::TimeUp"; tests read these lines back, so the layout must stay stable.
    const std::string line = std::string(kPrefix) + " frame=" + std::to_string(E::Time::get_frameCount()) + " " + text;
    E::Debug::WriteLog(Durnex::NewString(line.c_str()));
}

// Fixed to three decimals so that times compare as text: 12.3456 becomes "12.346".
std::string Seconds(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", value);
    return text;
}

// The scene's timer, looked up rather than asked of the singleton, which
// would make one in a scene without it.
Ref<LevelTimer> FindTimer()
{
    // With several timers only the first one found counts; with none the result is null, which
    // callers have to test.
    Ref<Durnex::Array<Ref<LevelTimer>>> timers = E::Object::FindObjectsOfType<LevelTimer>();
    return timers->get_Length() > 0 ? (*timers)[0] : nullptr;
}
} // namespace

void TimedLevelProbe::OnEnable()
{
    using Plain = Durnex::Delegate<void()>;
    // Each delegate is bound to this instance and kept in a member, because OnDisable has to hand
    // the same delegate back to the event it was added to.
    Ref<TimedLevelProbe> self(this);
    m_PlayerStartedHandler = Plain::Create<&TimedLevelProbe::OnPlayerStarted>(self);
    m_ShatteredHandler = Plain::Create<&TimedLevelProbe::OnTargetShattered>(self);
    m_TargetsLeftHandler = Plain::Create<&TimedLevelProbe::OnTargetsLeftChanged>(self);
    m_TimeUpHandler = Plain::Create<&TimedLevelProbe::OnTimeUp>(self);
    m_CompletedHandler = Plain::Create<&TimedLevelProbe::OnLevelCompleted>(self);
    LevelSession::add_PlayerStarted(m_PlayerStartedHandler);
    ShatterObject::add_Shattered(m_ShatteredHandler);
    LevelTimer::add_TargetsLeftChanged(m_TargetsLeftHandler);
    LevelTimer::add_TimeUp(m_TimeUpHandler);
    LevelSession::add_LevelCompleted(m_CompletedHandler);
}

void TimedLevelProbe::OnDisable()
{
    // The events belong to classes, not to scene objects, so each subscription made in OnEnable
    // needs its removal here; a handler added there must be added to this list too.
    LevelSession::remove_PlayerStarted(m_PlayerStartedHandler);
    ShatterObject::remove_Shattered(m_ShatteredHandler);
    LevelTimer::remove_TargetsLeftChanged(m_TargetsLeftHandler);
    LevelTimer::remove_TimeUp(m_TimeUpHandler);
    LevelSession::remove_LevelCompleted(m_CompletedHandler);
}

void TimedLevelProbe::Start()
{
    Ref<LevelTimer> timer = FindTimer();
    const int32_t shatterObjects = E::Object::FindObjectsOfType<ShatterObject>()->get_Length();
    // Without a timer there is no count or limit to give, but the shatter objects are still
    // counted.
    if (!timer)
    {
        LogAtFrame("targets=none shatterobjects=" + std::to_string(shatterObjects));
        return;
    }
    LogAtFrame("targets=" + std::to_string(timer->targetsLeft) + " shatterobjects=" + std::to_string(shatterObjects) +
               " limit=" + Seconds(timer->timeLimit));
}

void TimedLevelProbe::OnPlayerStarted()
{
    LogAtFrame("event=LevelSession::PlayerStarted");
}

void TimedLevelProbe::OnTargetShattered()
{
    LogAtFrame("event=ShatterObject::Shattered");
}

void TimedLevelProbe::OnTargetsLeftChanged()
{
    // Logs nothing when no timer is found, since the count is all this line has to tell.
    if (Ref<LevelTimer> timer = FindTimer())
        LogAtFrame("targetsleft=" + std::to_string(timer->get_TargetsLeft()));
}

void TimedLevelProbe::OnTimeUp()
{
    LogAtFrame("event=LevelTimer::TimeUp");
}

void TimedLevelProbe::OnLevelCompleted()
{
    // The final time comes from the timer object and reads "none" without one; the best time is
    // asked of the class and is logged either way.
    Ref<LevelTimer> timer = FindTimer();
    LogAtFrame("event=LevelSession::LevelCompleted final=" + (timer ? Seconds(timer->get_FinalTime()) : std::string("none")) +
               " best=" + Seconds(LevelTimer::GetBestTime()));
}

void RegisterTimedLevelProbe(Durnex::Image* image)
{
    using namespace Durnex;
    constexpr MemberOptions kCallback{.flags = kMethodPrivate};
    ClassBuilder<TimedLevelProbe>(image, "", "TimedLevelProbe")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Method<&TimedLevelProbe::OnEnable>("OnEnable", kCallback)
        .Method<&TimedLevelProbe::OnDisable>("OnDisable", kCallback)
        .Method<&TimedLevelProbe::Start>("Start", kCallback)
        .Method<&TimedLevelProbe::OnPlayerStarted>("OnPlayerStarted")
        .Method<&TimedLevelProbe::OnTargetShattered>("OnTargetShattered")
        .Method<&TimedLevelProbe::OnTargetsLeftChanged>("OnTargetsLeftChanged")
        .Method<&TimedLevelProbe::OnTimeUp>("OnTimeUp")
        .Method<&TimedLevelProbe::OnLevelCompleted>("OnLevelCompleted")
        .Build();
}
