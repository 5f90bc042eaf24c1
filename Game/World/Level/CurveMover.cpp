/*
 * Moves an object between two points by evaluating a curve over a leg clock that stops during a
 * stun. Awake works out the track and must run before the rest, since Start and every step use its
 * points and scaled speed. Activation starts a coroutine that only waits out the delay; from then
 * on Update steps the legs, sends the end messages, waits and turns round. Stun runs its own
 * coroutine, which adds the lost time to pausedTotal so that the leg resumes where it was held.
 */
#include "Game/World/Level/CurveMover.h"
#include "Game/Core/PlayerLookup.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

namespace
{
E::Vector3 Add(E::Vector3 a, E::Vector3 b) { return E::Vector3::op_Addition(a, b); }
E::Vector3 Scale(E::Vector3 v, float s) { return E::Vector3::op_Multiply(v, s); }

void SendToSelf(E::Component* self, const Ref<System::String>& message)
{
    self->SendMessage(message, E::SendMessageOptions::DontRequireReceiver);
}
} // namespace

void CurveMover::Awake()
{
    cachedTransform = get_transform();
    graphics = cachedTransform->Find(Durnex::NewString(N::kGraphicsChild));
    origin = cachedTransform->get_position();
    // Turns units per second into legs per second: speed 2 over length 4 becomes 0.5, a leg of two
    // seconds. The length must not be zero.
    speed = speed / static_cast<float>(length);
    // A mover without graphics still moves; only the turning needs them.
    if (graphics)
        graphicsEuler = graphics->get_localEulerAngles();
    direction = 1;
    // Made once: a leg's end allocates nothing.
    m_ReachedEndMessage = Durnex::NewString(N::kOnReachedEnd);
    m_ReachedStartMessage = Durnex::NewString(N::kOnReachedStart);

    const float half = static_cast<float>(length) / 2.0F;
    const float sign = static_cast<float>(get_Sign());
    // With length 4 and origin y 10 the track runs from 12 down to 8. Reverse swaps pointA and
    // pointB but leaves the track ends alone, so the built track looks the same.
    if (axis == TrackAxis::AlongY)
    {
        const E::Vector3 up{0.0F, 1.0F, 0.0F};
        trackStart = Add(origin, Scale(up, half));
        trackEnd = Add(origin, Scale(up, -half));
        pointA = Add(origin, Scale(up, sign * half));
        pointB = Add(origin, Scale(up, -sign * half));
    }
    else
    {
        const E::Vector3 right{1.0F, 0.0F, 0.0F};
        // Only vertical movers can face the player.
        facePlayer = false;
        trackStart = Add(origin, Scale(right, -half));
        trackEnd = Add(origin, Scale(right, half));
        pointA = Add(origin, Scale(right, -sign * half));
        pointB = Add(origin, Scale(right, sign * half));
    }
    if (buildTrack)
        BuildTrack();
}

void CurveMover::BuildTrack()
{
    // Under the grandparent, so the pieces stay while the mover moves.
    Ref<E::Transform> parent = cachedTransform->get_parentTransform();
    Ref<E::Transform> holder = parent ? parent->get_parentTransform() : nullptr;
    if (!holder)
        Durnex::ThrowNullReferenceException();
    const E::Quaternion identity = E::Quaternion::get_identityRotation();
    auto place = [&](const Ref<E::GameObject>& prefab, E::Vector3 at) {
        Ref<E::GameObject> piece = Durnex::Cast<E::GameObject>(E::Object::InstantiateAt(prefab, at, identity));
        piece->get_transform()->SetParent(holder, true);
    };
    place(trackStartPrefab, trackStart);
    place(trackEndPrefab, trackEnd);
    // The end pieces take positions 0 and length, so length 4 gets segments at 1, 2 and 3.
    for (int32_t i = 1; i < length; ++i)
    {
        const float step = static_cast<float>(i);
        const E::Vector3 at = axis == TrackAxis::AlongX ? Add(trackStart, E::Vector3{step, 0.0F, 0.0F})
                                                        : Add(trackStart, E::Vector3{0.0F, -step, 0.0F});
        place(trackSegmentPrefab, at);
    }
}

void CurveMover::Start()
{
    player = RegisteredPlayerTransform();
    // Shows the mover at its phase position before any activation.
    const float clock = ignorePhaseOnStart ? 0.0F : phase;
    cachedTransform->set_position(E::Vector3::InterpolateClamped(pointA, pointB, get_CurrentCurve()->Evaluate(clock * speed)));
}

float CurveMover::get_EffectiveTime() const
{
    // Stunned at level time 10 for about 2 seconds, the clock holds 10 throughout; afterwards 12
    // less a pausedTotal of 2 gives 10 again, so there is no jump.
    return paused ? pausedTime : E::Time::get_timeSinceLevelLoad() - pausedTotal;
}

void CurveMover::SetActivated(bool on)
{
    if (on)
    {
        // A finished one-way mover stays where it ended.
        if (once && finished)
            return;
        // Every activation begins a new forward leg, even if the last one was cut off on the way
        // back.
        direction = 1;
        active = true;
        StartCoroutine(Durnex::NewString(N::kTravelRoutine));
    }
    else if (!once)
    {
        active = false;
        m_Travelling = false;
        m_Waiting = false;
        StopCoroutine(Durnex::NewString(N::kTravelRoutine));
    }
}

void CurveMover::Stun(float seconds)
{
    if (!active)
        return;
    paused = true;
    pauseDuration = seconds;
    pausedTime = E::Time::get_timeSinceLevelLoad() - pausedTotal;
    // Restarting the routine makes a second stun replace the remaining time instead of adding to
    // it.
    StopCoroutine(Durnex::NewString(N::kPauseRoutine));
    StartCoroutine(Durnex::NewString(N::kPauseRoutine));
    SendMessage(Durnex::NewString(N::kOnStunned), Durnex::Box<bool>(true), E::SendMessageOptions::DontRequireReceiver);
}

Durnex::Enumerator CurveMover::PauseRoutine()
{
    float elapsed = 0.0F;
    while (elapsed < pauseDuration)
    {
        const float dt = E::Time::get_deltaTime();
        elapsed += dt;
        pausedTotal += dt;
        co_yield nullptr;
    }
    paused = false;
    if (active)
        SendMessage(Durnex::NewString(N::kOnStunned), Durnex::Box<bool>(false), E::SendMessageOptions::DontRequireReceiver);
}

void CurveMover::PlaceGraphics()
{
    if (!graphics)
        return;
    // Starts from the angles saved in Awake, so half turns never pile up from frame to frame.
    E::Vector3 euler = graphicsEuler;
    if (turnGraphics)
    {
        if (direction == -1)
            euler = Add(euler, axis == TrackAxis::AlongY ? E::Vector3{180.0F, 0.0F, 0.0F} : E::Vector3{0.0F, 180.0F, 0.0F});
    }
    else if (facePlayer)
    {
        // A hero destroyed by another script: the graphics keep their turn.
        if (!player)
            return;
        if (cachedTransform->get_position().x > player->get_position().x)
            euler = Add(euler, E::Vector3{0.0F, 180.0F, 0.0F});
    }
    else
    {
        return;
    }
    graphics->set_localEulerAngles(euler);
}

void CurveMover::KeepTravelSound()
{
    // The flag follows the source, so once the source is gone the next step that is not stunned
    // plays the sound again.
    if (!paused && travelSound && !travelSoundAlive)
    {
        travelSoundAlive = true;
        travelSource = SoundEffects::get_instance()->PlayAttached(travelSound, get_transform(), false, soundVolume);
    }
    travelSoundAlive = static_cast<bool>(travelSource);
}

// The start delay runs as the coroutine; the legs themselves are stepped by
// Update, one step a frame, so that a level full of movers costs a call each
// rather than a coroutine step each. Stopping the coroutine before it is
// through the delay keeps the mover still.
Durnex::Enumerator CurveMover::TravelRoutine()
{
    m_Travelling = false;
    m_Waiting = false;
    co_yield Durnex::New<E::WaitForSeconds>(startDelay);
    // Taken after the delay, so the delay does not count as travel.
    m_LegStart = get_EffectiveTime();
    m_Travelling = true;
    Update();
}

void CurveMover::Update()
{
    if (!m_Travelling)
        return;
    // The wait uses game time, not the leg clock, so a stun does not lengthen it.
    if (m_Waiting)
    {
        // An end wait, on the scaled clock like the engine's waits.
        if (E::Time::get_time() < m_WaitUntil)
            return;
        m_Waiting = false;
        TurnAround();
        Step(get_EffectiveTime());
        return;
    }
    // Reached after a one-way mover's end: its last turn and step are done, and travel stops here.
    if (!active)
    {
        m_Travelling = false;
        return;
    }
    // The leg clock stands still within a frame: read once, again only
    // after the turn.
    float now = get_EffectiveTime();
    const float dt = E::Time::get_deltaTime();
    // Progress along the leg, 1 being its nominal end. The phase is in seconds: phase 1 at speed
    // 0.5 starts the first leg halfway.
    const float t = (now - m_LegStart + phase) * speed;
    // Once played, the sound stays disarmed until a backward leg ends, so it is heard at most once
    // per round trip.
    if (thresholdSound && t > soundThreshold && thresholdArmed)
    {
        thresholdArmed = false;
        SoundEffects::get_instance()->PlayAtZero(thresholdClip, soundVolume);
    }
    // The margin keeps the leg going slightly past 1, to 1.04 at a frame time of 0.02, which
    // leaves room for steps that place the mover at the curve's end.
    if (t >= 1.0F + 2.0F * dt)
    {
        float wait = 0.0F;
        if (direction == -1)
        {
            if (thresholdSound)
                thresholdArmed = true;
            SendToSelf(this, m_ReachedStartMessage);
            wait = backwardWait;
        }
        else
        {
            if (once)
            {
                active = false;
                finished = true;
            }
            SendToSelf(this, m_ReachedEndMessage);
            wait = forwardWait;
        }
        if (wait > 0.0F)
        {
            m_Waiting = true;
            m_WaitUntil = E::Time::get_time() + wait;
            return;
        }
        TurnAround();
        now = get_EffectiveTime();
    }
    Step(now);
}

void CurveMover::TurnAround()
{
    direction = -direction;
    // The phase offsets only the first leg.
    m_LegStart = get_EffectiveTime() + phase;
}

void CurveMover::Step(float now)
{
    E::Vector3 position = E::Vector3::InterpolateClamped(pointA, pointB, get_CurrentCurve()->Evaluate(speed * (now - m_LegStart + phase)));
    if (wobble)
    {
        // Centring shifts a curve of 0 to 1 to run from -0.5 to 0.5, so amplitude 2 swings one
        // unit to each side. Using the leg clock freezes the wobble during a stun.
        const float w = wobbleAmplitude * (wobbleCurve->Evaluate(now * wobbleSpeed) - (wobbleCentered ? 0.5F : 0.0F));
        position = Add(position, axis == TrackAxis::AlongY ? E::Vector3{w, 0.0F, 0.0F} : E::Vector3{0.0F, w, 0.0F});
    }
    cachedTransform->set_position(position);
    // Comes after the move because facing the player compares the new position.
    PlaceGraphics();
    KeepTravelSound();
}
