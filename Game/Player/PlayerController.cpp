/*
 * Turns each frame's input into movement, jumps, attacks and sounds, leaving motion to the mover,
 * hits to PlayerAttack and poses to the animation driver. Update reads the input first and then
 * lets Run steer the sideways speed towards it. controlEnabled gates both steps; death, level
 * completion, teleports and the intro pan switch it through events subscribed while the component
 * is enabled. A strike takes a detour: the button only starts its animation and passes on the
 * facing, and the hit checks open later in PlayerAttack.
 */
#include "Game/Player/PlayerController.h"
#include <algorithm>
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "Game/Player/PlayerAnimationDriver.h"
#include "Game/World/Enemies/GuardedHitPoints.h"
#include "Game/World/Level/AreaTriggers.h"
#include "Game/World/Level/LevelFlow.h"
#include "Game/World/Level/TapTeleporter.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Plain = Durnex::Delegate<void()>;

PlayerController::PlayerController()
{
    // Gives Run a record with default values to read before any surface zone has swapped in its
    // own.
    moveSettings = Durnex::New<MoveSettings>();
}

void PlayerController::OnEnable()
{
    Ref<PlayerController> self(this);
    m_DiedHandler = Plain::Create<&PlayerController::OnDied>(self);
    m_CompletedHandler = Plain::Create<&PlayerController::OnLevelCompleted>(self);
    LevelSession::add_PlayerDied(m_DiedHandler);
    LevelSession::add_LevelCompleted(m_CompletedHandler);
    using Switch = Durnex::Delegate<void(bool)>;
    m_TeleportHandler = Switch::Create<&PlayerController::OnTeleport>(self);
    m_AreaHandler = Switch::Create<&PlayerController::OnAreaEvent>(self);
    m_GuardedKillHandler = Plain::Create<&PlayerController::OnGuardedKill>(self);
    m_ControlHandler = Switch::Create<&PlayerController::set_ControlEnabled>(self);
    TapTeleporter::add_Teleported(m_TeleportHandler);
    AreaTrigger::add_PlayerInside(m_AreaHandler);
    GuardedHitPoints::add_Killed(m_GuardedKillHandler);
    IntroCameraPan::add_ControlEnabled(m_ControlHandler);
}

void PlayerController::OnDisable()
{
    // The handlers were kept in fields so that the removal names the same delegates that OnEnable
    // added.
    LevelSession::remove_PlayerDied(m_DiedHandler);
    LevelSession::remove_LevelCompleted(m_CompletedHandler);
    TapTeleporter::remove_Teleported(m_TeleportHandler);
    AreaTrigger::remove_PlayerInside(m_AreaHandler);
    GuardedHitPoints::remove_Killed(m_GuardedKillHandler);
    IntroCameraPan::remove_ControlEnabled(m_ControlHandler);
}

void PlayerController::Start()
{
    graphics = get_transform()->Find(Durnex::NewString(N::kGraphicsChild));
    mover = GetComponent<RaycastMover2D>();
    attack = GetComponent<PlayerAttack>();
    animationDriver = GetComponent<PlayerAnimationDriver>();
    attackGate = GetComponent<PlayerAttack>();
    facingRight = true;
    // The attachments come in this order so that their own start-up sees
    // the earlier ones already under the hero.
    for (const Ref<E::GameObject>& prefab : {attachmentB, attachmentA, attachmentC})
    {
        if (!prefab)
            continue;
        Ref<E::GameObject> made = Durnex::As<E::GameObject>(
            E::Object::InstantiateAt(prefab, get_transform()->get_position(), E::Quaternion::get_identityRotation()));
        if (made)
            made->get_transform()->SetParent(get_transform());
    }
}

bool PlayerController::OnGround()
{
    return mover && mover->get_State() && mover->get_State()->get_IsOnGround();
}

void PlayerController::PlayClip(const ClipRef& clip, float volume)
{
    if (clip)
        SoundEffects::get_instance()->PlayAtZero(clip, volume);
}

void PlayerController::Update()
{
    // With control off, Run does not execute either, so the speeds set by OnDied and
    // OnLevelCompleted are not steered back to the input.
    if (E::Time::get_timeScale() == 0.0F || !controlEnabled)
        return;
    Ref<InputMapper> input = InputMapper::get_instance();
    Ref<LevelSession> session = LevelSession::get_instance();
    // horizontalInput still holds the previous frame's value here, so walking marks the start one
    // frame after the key, a jump at once.
    if (!session->get_PlayerStarted() && (horizontalInput != 0.0F || input->GetJumpDown()))
        session->MarkPlayerStarted();
    ReadInput();
    Run();
}

void PlayerController::ReadInput()
{
    Ref<InputMapper> input = InputMapper::get_instance();
    horizontalInput = static_cast<float>(input->GetHorizontal());
    // An input of 0 asks for no turn, so a standing hero keeps his last facing.
    const bool wantsOtherSide = (horizontalInput < 0.0F && facingRight) || (horizontalInput > 0.0F && !facingRight);
    // Turning waits until neither cooldown is running; the input still moves the hero, who may go
    // backwards meanwhile.
    if (wantsOtherSide && attackGate && attackGate->canStrike && attackGate->canShoot)
        Flip();

    // Read once before the jumps, so the later drop, footstep and landing checks use the contact
    // from before this frame's jump.
    const bool onGround = OnGround();
    if (input->GetJumpDown())
    {
        // The order sets the priority: an allowed double jump wins, and down plus jump on the
        // ground drops through the platform instead of jumping.
        if (mover->DoubleJumpAllowed())
        {
            mover->StartDoubleJump();
            if (animationDriver)
                animationDriver->PlayDoubleJump();
            PlayClip(doubleJumpClip, 0.5F);
        }
        else if (onGround && input->GetDropDown())
        {
            mover->DropThrough();
            PlayClip(jumpClip, 0.5F);
        }
        else if (mover->JumpAllowed())
        {
            mover->StartJump();
            if (animationDriver)
                animationDriver->PlayJump();
            PlayClip(jumpClip, 0.5F);
        }
    }
    if (onGround && input->DetectSwipeDown())
    {
        mover->DropThrough();
        PlayClip(jumpClip, 0.5F);
        input->swipeDetected = false;
    }

    // A strike press takes precedence: even if the cooldown refuses it, a ranged press in the same
    // frame is not looked at.
    if (input->GetAttackDown())
    {
        if (attack->canStrike)
        {
            if (animationDriver)
                animationDriver->StartStrike();
            // The attack keeps its own copy of the facing, so the sweeps use the side of the press
            // until another attack sets it.
            attack->facingRight = facingRight;
        }
    }
    else if (input->GetRangedAttackDown())
        attack->RangedAttack(facingRight);

    const float now = E::Time::get_time();
    // Steps are spaced by time: with an interval of 0.3 s, a clip begun at 2.0 blocks the next
    // until a walking frame after 2.3 clears the flag, and the frame after that plays again.
    if (horizontalInput != 0.0F && onGround)
    {
        if (!footstepPlaying)
        {
            footstepPlaying = true;
            footstepStart = now;
            PlayClip(footstepClip, 1.0F);
        }
        if (now - footstepStart > footstepInterval)
            footstepPlaying = false;
    }

    // landed remembers the contact, so the clip sounds on the first grounded frame and again only
    // after the hero has left the ground.
    if (onGround && !landed)
    {
        landed = true;
        PlayClip(landClip, 1.0F);
    }
    else if (!onGround)
        landed = false;
}

void PlayerController::Run()
{
    const float rate = OnGround() ? moveSettings->groundAcceleration : moveSettings->airAcceleration;
    const float target = horizontalInput * moveSettings->EffectiveSpeed();
    // The share of the speed gap closed in this frame. With the default ground rate 30 and a 0.02
    // s frame it is 0.6, so from 0 towards 6 the speed goes to 3.6, then 5.04. At 0.05 s the
    // product 1.5 is cut to 1, which prevents overshooting the target.
    const float fraction = std::clamp(rate * E::Time::get_deltaTime(), 0.0F, 1.0F);
    const float current = mover->get_Velocity().x;
    mover->SetVelocityX(current + (target - current) * fraction);
}

void PlayerController::PlayStrikeSound()
{
    ++strikeCount;
    if (!strikeClips || strikeClips->Length() == 0)
        return;
    // The remainder keeps the index inside the array: with three clips, index 4 plays clip 1.
    PlayClip((*strikeClips)[StrikeSoundIndex() % strikeClips->Length()], 1.0F);
}

void PlayerController::Flip()
{
    // Only the graphics child is turned about the vertical axis; the body's own transform stays as
    // it is.
    if (graphics)
        graphics->set_localEulerAngles(facingRight ? E::Vector3{0.0F, 180.0F, 0.0F} : E::Vector3{0.0F, 0.0F, 0.0F});
    facingRight = !facingRight;
}

void PlayerController::OnDied()
{
    if (graphics)
        graphics->get_ownerGameObject()->SetActive(false);
    controlEnabled = false;
    if (mover)
        mover->SetVelocityForHeight(0.0F, 2.0F);
}

void PlayerController::OnLevelCompleted()
{
    controlEnabled = false;
    if (!mover)
        return;
    Ref<LevelSession> session = LevelSession::get_instance();
    Ref<System::String> area = session->get_AreaName();
    // In the final area the hero stops where he is; elsewhere he faces right and leaves at full
    // running speed.
    if (area && Durnex::StringToUtf8(area.Get()) == N::kFinalArea)
    {
        mover->SetVelocityX(0.0F);
        return;
    }
    if (!facingRight)
        Flip();
    mover->SetVelocityX(moveSettings->EffectiveSpeed());
}

void PlayerController::OnTeleport(bool arrived)
{
    // The event comes with false on departure, which takes control away and stops the body, and
    // with true on arrival, which gives control back.
    controlEnabled = arrived;
    if (!arrived)
        mover->SetVelocityForHeight(0.0F, 0.0F);
}

void PlayerController::OnAreaEvent(bool entered)
{
    if (entered)
        PlayRandomClip(areaClips);
}

void PlayerController::OnGuardedKill()
{
    const float now = E::Time::get_time();
    // With an interval of 10 s, a kill accepted at 20 silences those at 25 and exactly 30. The
    // time is stored even if VoiceLine later decides to stay quiet.
    if (now - lastVoiceTime <= voiceInterval)
        return;
    lastVoiceTime = now;
    StartCoroutine(Durnex::NewString(N::kVoiceLineRoutine));
}

Durnex::Enumerator PlayerController::VoiceLine()
{
    co_yield Durnex::New<E::WaitForSeconds>(0.5F);
    // The upper bound is exclusive, so the draw is 1 to 10 and voiceChance counts tenths: 3 speaks
    // in three of ten cases, 0 never.
    if (E::Random::RangeInt(1, 11) <= voiceChance)
        PlayRandomClip(voiceClips);
}

void PlayerController::PlayRandomClip(const Ref<Clips>& clips)
{
    if (!clips || clips->Length() == 0)
        return;
    PlayClip((*clips)[E::Random::RangeInt(0, clips->Length())], 1.0F);
}
