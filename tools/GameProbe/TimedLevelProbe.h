#pragma once
// Logs a timed level's goal as it runs, in lines tests read back: at its
// start the targets the level timer counts, the shattering targets in the
// scene and the time limit ("TimedLevelProbe frame=1 targets=5
// shatterobjects=5 limit=75.000"); the player's first input ("... frame=30
// event=LevelSession::PlayerStarted"); each target as it shatters ("...
// frame=71 event=ShatterObject::Shattered") and the count the timer has left
// ("... frame=71 targetsleft=4"); the time running out ("... event=LevelTimer::TimeUp");
// and the completion with the timer's final time and the best time the level
// saved ("... frame=250 event=LevelSession::LevelCompleted final=3.667
// best=3.667"). Only probe bundles carry it.
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/SceneClasses.h"

class TimedLevelProbe : public OrvelEngine::DurnexBehaviour
{
public:
    void OnEnable();
    void OnDisable();
    void Start();
    void OnPlayerStarted();
    void OnTargetShattered();
    void OnTargetsLeftChanged();
    void OnTimeUp();
    void OnLevelCompleted();

private:
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;
    Handler m_PlayerStartedHandler;
    Handler m_ShatteredHandler;
    Handler m_TargetsLeftHandler;
    Handler m_TimeUpHandler;
    Handler m_CompletedHandler;
};

// Adds the class to the probe image.
void RegisterTimedLevelProbe(Durnex::Image* image);
