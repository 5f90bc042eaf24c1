/*
 * Picks the hero's pose once a frame from ground contact and velocity, and lets one-shot
 * animations interrupt that choice. A strike or shot raises a flag that makes Update return early;
 * a watcher coroutine lowers it when the animator shows a different animation. Bounces and death
 * arrive as events, subscribed only while the component is enabled.
 */
#include "Game/Player/PlayerAnimationDriver.h"
#include "Game/Core/LevelSession.h"
#include "Game/GameNames.h"
#include "Game/Player/BouncePad.h"
#include "Game/Player/PlayerController.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Plain = Durnex::Delegate<void()>;

namespace
{
// Sideways speed up to 0.1 either way counts as standing: 0.05 shows idle, -0.3 shows the sprint.
constexpr float kRunThreshold = 0.1F;

// True when the one-shot did not start (the animator has no such animation,
// or it has no frames): no watcher could ever see it end.
bool Missing(const Ref<SpriteAnimator>& animator, const Ref<System::String>& name)
{
    // Has to be asked after the animation was requested. Without an animator the answer is false,
    // and the watcher then ends at once and lowers the flag itself.
    if (!animator || animator->IsPlaying(name))
        return false;
    E::Debug::WriteWarning(Ref<System::Object>(Durnex::NewString(
        ("The hero's animator cannot show '" + Durnex::StringToUtf8(name.Get()) + "'; the pose is skipped").c_str())));
    return true;
}
} // namespace

PlayerAnimationDriver::PlayerAnimationDriver()
{
    // Made once, so that the per-frame choice allocates nothing.
    m_Idle = Durnex::NewString(N::kIdleAnimation);
    m_Sprint = Durnex::NewString(N::kSprintAnimation);
    m_Fall = Durnex::NewString(N::kFallAnimation);
    m_Jump = Durnex::NewString(N::kJumpInput);
    m_AirJump = Durnex::NewString(N::kAirJumpAnimation);
    m_Strike = Durnex::NewString(N::kStrikeAnimation);
    m_Shoot = Durnex::NewString(N::kShootInput);
    m_Death = Durnex::NewString(N::kDeathAnimation);
}

void PlayerAnimationDriver::OnEnable()
{
    Ref<PlayerAnimationDriver> self(this);
    m_DeathHandler = Plain::Create<&PlayerAnimationDriver::PlayDeath>(self);
    m_BounceHandler = Plain::Create<&PlayerAnimationDriver::OnBounce>(self);
    LevelSession::add_PlayerDied(m_DeathHandler);
    BouncePad::add_Launched(m_BounceHandler);
}

void PlayerAnimationDriver::OnDisable()
{
    LevelSession::remove_PlayerDied(m_DeathHandler);
    BouncePad::remove_Launched(m_BounceHandler);
}

void PlayerAnimationDriver::Start()
{
    animator = GetComponent<SpriteAnimator>();
    mover = GetComponent<RaycastMover2D>();
    controller = GetComponent<PlayerController>();
}

void PlayerAnimationDriver::PlayOnce(const Ref<System::String>& name)
{
    if (animator)
        animator->Play(name, false, 0);
}

void PlayerAnimationDriver::Update()
{
    // With no hit points left the choice stops, so idle or fall cannot replace the death
    // animation.
    if (LevelSession::get_instance()->get_HitPoints() < 1)
        return;
    if (striking || shooting || !animator || !mover || !mover->get_State())
        return;
    const bool onGround = mover->get_State()->get_IsOnGround();
    const E::Vector2 velocity = mover->get_Velocity();
    // After a pad launch the body can still report ground for a moment; bounced keeps idle and
    // sprint from replacing the jump pose until the fall begins.
    if (onGround && !bounced)
    {
        if (velocity.x > kRunThreshold || velocity.x < -kRunThreshold)
            PlaySprint();
        else
            animator->Play(m_Idle, true, 0);
    }
    // The fall is requested once per descent: at a speed of -1 the flag is set, at -3 in the next
    // frame nothing is repeated, and landing clears it.
    if (!onGround && velocity.y < 0.0F && !falling)
    {
        falling = true;
        bounced = false;
        PlayOnce(m_Fall);
    }
    if (onGround)
        falling = false;
}

void PlayerAnimationDriver::StartStrike()
{
    if (animator && animator->IsPlaying(m_Strike))
        return;
    if (controller)
        controller->PlayStrikeSound();
    striking = true;
    // Requested before the watch starts, because the watcher takes whatever is current at its
    // start as the strike.
    PlayOnce(m_Strike);
    if (Missing(animator, m_Strike))
    {
        striking = false;
        return;
    }
    StopCoroutine(Durnex::NewString(N::kStrikeWatch));
    StartCoroutine(Durnex::NewString(N::kStrikeWatch));
}

void PlayerAnimationDriver::StartShoot()
{
    shooting = true;
    PlayOnce(m_Shoot);
    if (Missing(animator, m_Shoot))
    {
        shooting = false;
        return;
    }
    StopCoroutine(Durnex::NewString(N::kShotWatch));
    StartCoroutine(Durnex::NewString(N::kShotWatch));
}

void PlayerAnimationDriver::PlayJump()
{
    PlayOnce(m_Jump);
}

void PlayerAnimationDriver::PlaySprint()
{
    if (animator && !animator->IsPlaying(m_Sprint))
        PlayOnce(m_Sprint);
}

void PlayerAnimationDriver::PlayDoubleJump()
{
    PlayOnce(m_AirJump);
    // Lets Update request the fall again when the body comes down from the second jump.
    falling = false;
}

void PlayerAnimationDriver::PlayDeath()
{
    PlayOnce(m_Death);
}

void PlayerAnimationDriver::OnBounce()
{
    bounced = true;
    PlayOnce(m_Jump);
}

Durnex::Enumerator PlayerAnimationDriver::StrikeWatch()
{
    Ref<SpriteFrameAnimation> watched = animator ? animator->get_Current() : nullptr;
    // Compares the animation objects by identity. If a shot interrupts the strike, this watch ends
    // on the change, while shooting goes on holding back the frame choice.
    while (animator && animator->get_Current().Get() == watched.Get())
        co_yield nullptr;
    striking = false;
}

Durnex::Enumerator PlayerAnimationDriver::ShotWatch()
{
    Ref<SpriteFrameAnimation> watched = animator ? animator->get_Current() : nullptr;
    while (animator && animator->get_Current().Get() == watched.Get())
        co_yield nullptr;
    shooting = false;
}
