#pragma once
// The fixed-curve effects and the clip player. An effect shakes one value of
// a transform around its rest value (the value when it starts, taken again
// when its delay ends) and puts the rest value back when it ends; it takes
// no curve and always runs in mode By. A second effect of one kind on an
// object ends the first. Kick: a decaying oscillation; Jitter: a random
// offset shrinking to nothing; Wobble: a per-axis sine that dies away;
// Swing: an undamped sine. Each drives a local position, scale or rotation
// (from Euler angles) and sends the matching message after every change.
//
// PlayClipAnimation plays or blends a named clip of the object's clip animation and
// ends once the clip no longer plays.
#include <string>
#include "TouchUI/Animation/KitoAnimation.h"

namespace OrvelEngine
{
class Component;
class Transform;
} // namespace OrvelEngine

enum class EffectChannel
{
    Position,
    Scale,
    Rotation,
};
enum class EffectShape
{
    Kick,
    Jitter,
    Wobble,
    Swing,
};

class EffectAnimation : public KitoAnimation
{
public:
    bool Start(OrvelEngine::GameObject* s, AnimationParams* params) override;
    void DoAnim() override;
    void EndInternal() override;
    void LateStart() override;
    const void* GetSubject() override { return subject; }

    // From the object's current value; the long form from a given rest value.
    bool Start(OrvelEngine::GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
               OrvelEngine::Vector3 magnitudeValue, float length, float wait);
    bool StartAt(OrvelEngine::GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                 OrvelEngine::Vector3 rest, OrvelEngine::Vector3 magnitudeValue, float length, float wait);
    // The wave forms: oscillations per axis (Wobble) or one count (Swing).
    bool Start(OrvelEngine::GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
               OrvelEngine::Vector3 magnitudeValue, OrvelEngine::Vector3 perAxis, float length, float wait);
    bool Start(OrvelEngine::GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
               OrvelEngine::Vector3 magnitudeValue, float count, float length, float wait);

    // The value of the fraction t (0..1) of the run, before it is applied.
    OrvelEngine::Vector3 ValueAt(float t);

    OrvelEngine::Vector3 start{};
    OrvelEngine::Vector3 magnitude{};
    OrvelEngine::Vector3 oscillations{};
    float oscillationCount = 0.0F;
    OrvelEngine::GameObject* subject = nullptr;
    OrvelEngine::Transform* target = nullptr;

protected:
    EffectAnimation(AnimationKind k, bool pingPongDefault, EffectChannel channel, EffectShape shape)
        : KitoAnimation(k, pingPongDefault), m_Channel(channel), m_Shape(shape)
    {
    }
    bool FullStart(OrvelEngine::GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                   OrvelEngine::Vector3 rest, OrvelEngine::Vector3 magnitudeValue, OrvelEngine::Vector3 perAxis, float count,
                   float length, float wait);
    OrvelEngine::Vector3 ReadRest();
    void Apply(OrvelEngine::Vector3 value, bool asEuler);
    // Negative settings stand for a random amount from 1 to their size.
    virtual float Randomised(float value);

private:
    EffectChannel m_Channel;
    EffectShape m_Shape;
};

template<class Derived>
class EffectOf : public EffectAnimation
{
public:
    using EffectAnimation::EffectAnimation;
    static Derived* Do(OrvelEngine::GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                       OrvelEngine::Vector3 magnitudeValue, float length, float wait);
    static Derived* Do(OrvelEngine::GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                       OrvelEngine::Vector3 magnitudeValue, OrvelEngine::Vector3 perAxis, float length, float wait);
    static Derived* Do(OrvelEngine::GameObject* s, const AnimationDelegate& startDel, const AnimationDelegate& completionDel,
                       OrvelEngine::Vector3 magnitudeValue, float count, float length, float wait);
};

#define ORVEL_KIT_EFFECT(Name, Kind, PingPong, Channel, Shape)                                                          \
    class Name : public EffectOf<Name>                                                                                 \
    {                                                                                                                  \
    public:                                                                                                            \
        static constexpr AnimationKind kKind = AnimationKind::Kind;                                                    \
        Name() : EffectOf(kKind, PingPong, EffectChannel::Channel, EffectShape::Shape) {}                              \
    }

ORVEL_KIT_EFFECT(PunchPositionAnimation, KickPosition, true, Position, Kick);
ORVEL_KIT_EFFECT(PunchScaleAnimation, KickScale, true, Scale, Kick);
ORVEL_KIT_EFFECT(PunchRotationAnimation, KickRotation, true, Rotation, Kick);
ORVEL_KIT_EFFECT(ShakePositionAnimation, JitterPosition, false, Position, Jitter);
ORVEL_KIT_EFFECT(DampedWavePositionAnimation, WobblePosition, false, Position, Wobble);
ORVEL_KIT_EFFECT(DampedWaveRotationAnimation, WobbleRotation, false, Rotation, Wobble);
ORVEL_KIT_EFFECT(WavePositionAnimation, SwingPosition, false, Position, Swing);
#undef ORVEL_KIT_EFFECT

// The undamped rotation swing keeps negative settings: they invert the wave.
class WaveRotationAnimation : public EffectOf<WaveRotationAnimation>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::SwingRotation;
    WaveRotationAnimation() : EffectOf(kKind, false, EffectChannel::Rotation, EffectShape::Swing) {}

protected:
    float Randomised(float value) override { return value; }
};

class PlayClipAnimation : public KitoAnimation
{
public:
    static constexpr AnimationKind kKind = AnimationKind::ClipPlay;
    PlayClipAnimation() : KitoAnimation(kKind, false) {}

    bool Start(OrvelEngine::GameObject* s, AnimationParams* params) override;
    // The clip's own timing: waits its delay, starts the clip, then ends
    // once the clip stops; pausing and the loop settings do not apply.
    bool Step(float dt) override;
    void DoAnim() override {}
    const void* GetSubject() override { return subject; }

    // The fade length is kept as the duration.
    bool Start(OrvelEngine::GameObject* s, const std::string& clip, const AnimationDelegate& startDel,
               const AnimationDelegate& completionDel, float weight, float fadeLength, float wait);
    static PlayClipAnimation* Do(OrvelEngine::GameObject* s, const std::string& clip, const AnimationDelegate& startDel,
                        const AnimationDelegate& completionDel, float weight, float fadeLength, float wait);

    OrvelEngine::GameObject* subject = nullptr;
    std::string clipName;
    bool started = false;
    float blendWeight = 0.0F;
    OrvelEngine::Component* animation = nullptr;
};
