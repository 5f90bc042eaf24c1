/*
 * Keeps three on-screen texts up to date in two ways. The countdown and the hit-point counter
 * redraw when an event arrives, and follow their events between OnEnable and OnDisable; the
 * elapsed time is redrawn at every Update. Start fetches the GUIText that each redraw writes to.
 */
#include "Game/Menus/OnScreenTexts.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/LevelTimer.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/SaturatingCount.h"
#include "Game/Menus/BoundLabels.h"
#include "Game/Menus/HudNames.h"
#include "ScriptAPI/EngineServices.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

namespace
{
// A text element missing from the object is a null-reference failure here.
void Show(const Ref<E::GUIText>& text, const std::string& value) { text->set_text(Durnex::NewString(value.c_str())); }
} // namespace

void CountdownText::Start()
{
    text = GetComponent<E::GUIText>();
    Refresh();
}

void CountdownText::Refresh()
{
    Show(text, N::kCountdownPrefix + LabelText::Number(LevelTimer::get_instance()->get_SecondsLeft()));
}

void CountdownText::OnEnable()
{
    // Made once and kept, so that OnDisable removes the same handler object that was added,
    // however often the text is switched on and off.
    if (!m_Handler)
        m_Handler = Durnex::Delegate<void()>::Create<&CountdownText::Refresh>(Ref<CountdownText>(this));
    LevelTimer::Tick.Add(m_Handler);
}

void CountdownText::OnDisable()
{
    if (m_Handler)
        LevelTimer::Tick.Remove(m_Handler);
}

void HitPointText::Start()
{
    text = GetComponent<E::GUIText>();
    // Without a saved value the count starts at 3, so two damage events and one heal leave it at
    // 2.
    count = PrefsStore::GetInt(N::kHitPointStartKey, 3);
    Refresh();
}

void HitPointText::Refresh() { Show(text, N::kHitPointPrefix + LabelText::Number(count)); }

void HitPointText::OnDamaged()
{
    // The start comes from the editable store: a step stops at the int limits.
    count = SaturatingAdd(count, -1);
    Refresh();
}

void HitPointText::OnHealed()
{
    count = SaturatingAdd(count, 1);
    Refresh();
}

void HitPointText::OnEnable()
{
    if (!m_DamagedHandler)
    {
        m_DamagedHandler = Durnex::Delegate<void()>::Create<&HitPointText::OnDamaged>(Ref<HitPointText>(this));
        m_HealedHandler = Durnex::Delegate<void()>::Create<&HitPointText::OnHealed>(Ref<HitPointText>(this));
    }
    LevelSession::Damaged.Add(m_DamagedHandler);
    LevelSession::Healed.Add(m_HealedHandler);
}

void HitPointText::OnDisable()
{
    // Both handlers are created together in OnEnable, so testing one of them covers the other.
    if (!m_DamagedHandler)
        return;
    LevelSession::Damaged.Remove(m_DamagedHandler);
    LevelSession::Healed.Remove(m_HealedHandler);
}

void ElapsedTimeText::Start()
{
    text = GetComponent<E::GUIText>();
    Ref<System::String> area = LevelSession::get_instance()->get_AreaName();
    // A session without an area name falls back to the engine's time. The choice is made once, so
    // a later change of area has no effect on this text.
    useLevelTimer = area && Durnex::StringToUtf8(area) == N::kFirstSpecialArea;
}

void ElapsedTimeText::Update()
{
    const float seconds = useLevelTimer ? LevelTimer::get_instance()->GetElapsed() : E::Time::get_time();
    Show(text, LabelText::General(seconds));
}
