#pragma once
// Fixed clips on game events: a found collectible (half a second of game
// time later), the player's death, the timer's time-up and an area's end
// panel (the clip of the level's number, 1 to 3).
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"

class EventSounds : public OrvelEngine::DurnexBehaviour
{
public:
    using ClipRef = Durnex::Ref<OrvelEngine::AudioClip>;
    static constexpr float kItemFoundDelay = 0.5F;

    EventSounds();

    // Fields, in the order scenes store them.
    ClipRef itemFoundClip;
    ClipRef deathClip;
    ClipRef timeUpClip;
    Durnex::Ref<Durnex::Array<ClipRef>> endPanelClips;

    // Engine callbacks.
    void Awake();
    void OnEnable();
    void OnDisable();

    void OnItemFound();
    void OnPlayerDied();
    void OnTimeUp();
    // A level numbered outside 1-3 has no clip: the index error goes to the caller.
    void OnEndPanelShown();
    Durnex::Enumerator ItemFoundRoutine();

private:
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;
    Handler m_ItemFoundHandler;
    Handler m_PlayerDiedHandler;
    Handler m_TimeUpHandler;
    Handler m_EndPanelHandler;
};
