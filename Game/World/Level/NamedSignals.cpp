/*
 * Passes a signal's object name through one static event to the relays enabled at that moment;
 * each compares it with its own name before messaging its object. Relays subscribe in OnEnable and
 * unsubscribe in OnDisable, so a disabled relay misses signals. The panel relay stands apart and
 * only starts named transitions.
 */
#include "Game/World/Level/NamedSignals.h"
#include "Game/GameNames.h"
#include "Game/Player/SpriteAnimator.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Panels/UIPanelBase.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

Durnex::Event<void(Ref<System::String>)> NamedSignal::Signalled;

void NamedSignal::Start()
{
    animator = GetComponent<SpriteAnimator>();
    signalName = get_ownerGameObject()->get_name();
}

void NamedSignal::Fire()
{
    Signalled.Raise(signalName);
    if (!animator)
        Durnex::ThrowNullReferenceException();
    animator->Play(Durnex::NewString(N::kTriggeredAnimation), false, 0);
}

void NameMatchRelay::OnEnable()
{
    // Kept in a field so that OnDisable removes the same delegate that was added here.
    m_SignalHandler = Durnex::Delegate<void(Ref<System::String>)>::Create<&NameMatchRelay::OnSignal>(Ref<NameMatchRelay>(this));
    NamedSignal::add_Signalled(m_SignalHandler);
}

void NameMatchRelay::OnDisable()
{
    NamedSignal::remove_Signalled(m_SignalHandler);
}

void NameMatchRelay::OnSignal(Ref<System::String> name)
{
    // A null name on either side never counts as a match.
    if (triggered || !name || !signalName || Durnex::StringToUtf8(name) != Durnex::StringToUtf8(signalName))
        return;
    // Latched before the message goes out, so a signal raised while the receivers run cannot
    // activate the object twice.
    triggered = true;
    SendMessage(Durnex::NewString(N::kSetActivated), Durnex::Box<bool>(true), E::SendMessageOptions::DontRequireReceiver);
}

void NameMatchRelay::ResetTrigger()
{
    SendMessage(Durnex::NewString(N::kSetActivated), Durnex::Box<bool>(false), E::SendMessageOptions::DontRequireReceiver);
    triggered = false;
}

void PanelRelay::ShowPanel()
{
    if (!panel)
        Durnex::ThrowNullReferenceException();
    panel->StartTransition(std::string(N::kShowTransition));
}

void PanelRelay::HidePanel()
{
    if (!panel)
        Durnex::ThrowNullReferenceException();
    panel->StartTransition(std::string(N::kHideTransition));
}
