/*
 * Plays a clip through the shared SoundEffects for each game event it listens to. Enabling makes
 * one delegate per event and subscribes it; disabling removes those same kept delegates, so the
 * two lists must stay matched. The found-item sound passes through a coroutine first, the others
 * play at once.
 */
#include "Game/Core/EventSounds.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/LevelTimer.h"
#include "Game/Core/MenuEventSource.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

EventSounds::EventSounds()
{
    endPanelClips = Durnex::Array<ClipRef>::New(3);
}

void EventSounds::Awake()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
}

void EventSounds::OnEnable()
{
    using Plain = Durnex::Delegate<void()>;
    Ref<EventSounds> self(this);
    m_ItemFoundHandler = Plain::Create<&EventSounds::OnItemFound>(self);
    m_PlayerDiedHandler = Plain::Create<&EventSounds::OnPlayerDied>(self);
    m_TimeUpHandler = Plain::Create<&EventSounds::OnTimeUp>(self);
    m_EndPanelHandler = Plain::Create<&EventSounds::OnEndPanelShown>(self);
    LevelSession::add_ItemFound(m_ItemFoundHandler);
    LevelSession::add_PlayerDied(m_PlayerDiedHandler);
    LevelTimer::add_TimeUp(m_TimeUpHandler);
    AddMenuHandler(MenuEvent::kEndPanelShown, m_EndPanelHandler);
}

void EventSounds::OnDisable()
{
    LevelSession::remove_ItemFound(m_ItemFoundHandler);
    LevelSession::remove_PlayerDied(m_PlayerDiedHandler);
    LevelTimer::remove_TimeUp(m_TimeUpHandler);
    RemoveMenuHandler(MenuEvent::kEndPanelShown, m_EndPanelHandler);
}

void EventSounds::OnItemFound()
{
    StartCoroutine(Durnex::NewString(N::kItemFoundRoutine));
}

Durnex::Enumerator EventSounds::ItemFoundRoutine()
{
    // Counted in game time, so a pause, which sets the time scale to 0, holds the sound back until
    // play resumes.
    co_yield Durnex::New<E::WaitForSeconds>(kItemFoundDelay);
    SoundEffects::get_instance()->PlayAtZero(itemFoundClip, 1.0F);
}

void EventSounds::OnPlayerDied()
{
    SoundEffects::get_instance()->PlayAtZero(deathClip, 1.0F);
}

void EventSounds::OnTimeUp()
{
    SoundEffects::get_instance()->PlayAtZero(timeUpClip, 1.0F);
}

void EventSounds::OnEndPanelShown()
{
    // Level numbers start at 1 and the array at 0: level 3 plays element 2. The session reads the
    // number from the scene's name if it has not started yet.
    const int32_t level = LevelSession::get_instance()->get_LevelNumber();
    SoundEffects::get_instance()->PlayAtZero((*endPanelClips)[level - 1], 1.0F);
}
