#pragma once
// A moving platform or hazard: it runs back and forth along a straight
// horizontal or vertical track of a whole number of units centred on where
// it starts, one curve per leg, waiting at the ends and telling its object
// by message. It can wobble across the track, turn or face its graphics,
// play a travel sound and a sound at a point of the forward leg, be stunned
// (held in place, the leg clock standing still), run once or forever, and
// build its visible track from prefabs. SetActivated switches it.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/AnimationClasses.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"

enum class TrackAxis : int32_t
{
    AlongX = 0,
    AlongY = 1,
};

class CurveMover : public OrvelEngine::DurnexBehaviour
{
public:
    using CurveRef = Durnex::Ref<OrvelEngine::AnimationCurve>;
    using TransformRef = Durnex::Ref<OrvelEngine::Transform>;

    // Fields, in the order scenes store them.
    TrackAxis axis = TrackAxis::AlongX;
    float speed = 0.0F; // legs per second for one unit; per leg after Awake
    int32_t length = 0;
    bool once = false;
    float phase = 0.0F;
    float startDelay = 0.0F;
    CurveRef forwardCurve;
    float forwardWait = 0.0F;
    CurveRef backwardCurve;
    float backwardWait = 0.0F;
    bool wobble = false;
    CurveRef wobbleCurve;
    float wobbleAmplitude = 0.0F;
    float wobbleSpeed = 0.0F;
    bool wobbleCentered = false;
    bool reverse = false;
    bool ignorePhaseOnStart = false;
    bool turnGraphics = false;
    bool facePlayer = false;
    Durnex::Ref<OrvelEngine::AudioClip> travelSound;
    bool thresholdSound = false;
    float soundThreshold = 0.0F;
    Durnex::Ref<OrvelEngine::AudioClip> thresholdClip;
    float soundVolume = 1.0F;
    bool buildTrack = false;
    Durnex::Ref<OrvelEngine::GameObject> trackStartPrefab;
    Durnex::Ref<OrvelEngine::GameObject> trackEndPrefab;
    Durnex::Ref<OrvelEngine::GameObject> trackSegmentPrefab;
    TransformRef cachedTransform;
    TransformRef graphics;
    OrvelEngine::Vector3 origin{0.0F, 0.0F, 0.0F};
    OrvelEngine::Vector3 pointA{0.0F, 0.0F, 0.0F};
    OrvelEngine::Vector3 pointB{0.0F, 0.0F, 0.0F};
    OrvelEngine::Vector3 trackStart{0.0F, 0.0F, 0.0F};
    OrvelEngine::Vector3 trackEnd{0.0F, 0.0F, 0.0F};
    OrvelEngine::Vector3 graphicsEuler{0.0F, 0.0F, 0.0F};
    TransformRef player;
    bool active = false;
    bool finished = false;
    bool paused = false;
    float pausedTime = 0.0F;
    float pauseDuration = 0.0F;
    float pausedTotal = 0.0F;
    Durnex::Ref<OrvelEngine::AudioSource> travelSource;
    bool travelSoundAlive = false;
    bool thresholdArmed = true;
    int32_t direction = 0;

    // Engine callbacks.
    void Awake();
    void Start();
    // One step of the current leg while travelling.
    void Update();

    // Receivers of the activation and stun messages.
    void SetActivated(bool on);
    void Stun(float seconds);

    // The leg clock: level time less the time spent stunned, frozen while stunned.
    float get_EffectiveTime() const;
    int32_t get_Direction() const { return direction; }
    void set_Direction(int32_t value) { direction = value; }
    CurveRef get_CurrentCurve() const { return direction == 1 ? forwardCurve : backwardCurve; }
    int32_t get_Sign() const { return reverse ? -1 : 1; }

    void BuildTrack();

    // Coroutines, started by name.
    Durnex::Enumerator TravelRoutine();
    Durnex::Enumerator PauseRoutine();

private:
    void TurnAround();
    void Step(float now);
    void PlaceGraphics();
    void KeepTravelSound();

    bool m_Travelling = false;
    bool m_Waiting = false;
    float m_WaitUntil = 0.0F;
    float m_LegStart = 0.0F;
    Durnex::Ref<System::String> m_ReachedEndMessage;
    Durnex::Ref<System::String> m_ReachedStartMessage;
};
