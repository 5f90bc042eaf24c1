/*
 * Implements small independent components that react to engine callbacks, controller events or
 * activation messages. Apart from the frame-rate setter, each caches a component of its own object
 * in Start and uses it later without a check, so Start has to run first and find it.
 */
#include "Game/World/Level/SmallLevelComponents.h"
#include "Game/Core/InputMapper.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "Game/Player/SpriteAnimator.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/MathValues.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

void ConnectionSprite::Start()
{
    spriteRenderer = GetComponent<E::SpriteRenderer>();
    // Shown until the first connection change arrives through the event.
    spriteRenderer->set_displayedSprite(touchSprite);
}

void ConnectionSprite::OnEnable()
{
    m_ConnectionHandler = Durnex::Delegate<void(bool)>::Create<&ConnectionSprite::OnConnection>(Ref<ConnectionSprite>(this));
    ControllerWatcher::add_ConnectionChanged(m_ConnectionHandler);
}

void ConnectionSprite::OnDisable()
{
    ControllerWatcher::remove_ConnectionChanged(m_ConnectionHandler);
}

void ConnectionSprite::OnConnection(bool connected)
{
    spriteRenderer->set_displayedSprite(connected ? controllerSprite : touchSprite);
}

void RandomAnimationStart::Start()
{
    animator = GetComponent<SpriteAnimator>();
    // Refused here because both the frame choice below and SetActivated read the first animation.
    if (!animator->animations || animator->animations->Length() == 0)
        Durnex::ThrowIndexOutOfRangeException("The animator has no animations");
    // Drawn once, so every later activation begins at this same frame.
    startFrame = E::Random::RangeInt(0, (*animator->animations)[0]->FrameCount());
}

void RandomAnimationStart::SetActivated(bool on)
{
    // A repeated value is ignored, so a second true does not restart the running animation.
    if (on == playing)
        return;
    playing = on;
    if (on)
        animator->Play((*animator->animations)[0]->name, true, startFrame);
    else
        animator->Stop();
}

void FrameRateSetter::Start()
{
    // Zero or a negative setting selects the default: 0 gives 60, while 30 stays 30.
    E::Application::set_targetFrameRate(targetFrameRate > 0 ? targetFrameRate : kDefaultFrameRate);
}

DebugTrigger::DebugTrigger()
{
    contactText = Durnex::NewString(N::kDebugContactText);
    activationTextA = Durnex::NewString(N::kDebugActivationTextA);
    activationTextB = Durnex::NewString(N::kDebugActivationTextB);
}

void DebugTrigger::Start()
{
    trigger = GetComponent<E::BoxCollider2D>();
    // Picked once at start-up, so changing useFirstText afterwards has no effect on the logged
    // text.
    activationText = useFirstText ? activationTextA : activationTextB;
}

void DebugTrigger::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (reached || !other->CompareTag(Durnex::NewString(N::kPlayerTag)))
        return;
    reached = true;
    Log(contactText);
}

void DebugTrigger::SetActivated(bool on)
{
    // Either value ends contact detection; only true goes on to the log line and the sound.
    trigger->set_enabled(false);
    if (!on)
        return;
    Log(activationText);
    if (sound)
        SoundEffects::get_instance()->PlayAtZero(sound, volume);
}

void DebugTrigger::Log(Ref<System::Object> message)
{
    E::Debug::WriteLog(message);
}
