#pragma once
// The eased value kinds: each moves one value of one target from a start to
// an end along its interpolator, in one of the three modes (By: the value
// given is the change; To: it is the end and the start is the target's
// current value; FromTo: both are given). After every start operation,
// LateStart, LoopReset and Restart, end = start + delta per component.
//
// Colours: SpriteTint, SpriteAlpha (kit sprites), MaterialTint (a renderer's
// own material), TextTint, TextAlpha (kit texts). Vectors: Slide (local
// position), SpinEuler (local Euler angles), ScaleAnimation (local scale; By
// multiplies), ScreenMoveAnimation (a screen placement's screen position). Numbers:
// FadeAudioAnimation, PitchAudioAnimation. Rotations: Spin (spherical interpolation).
#include <string>
#include "TouchUI/Animation/KitoAnimation.h"

namespace OrvelEngine
{
class AudioSource;
class Material;
class Transform;
} // namespace OrvelEngine
class BitmapText;
class ScreenPlacement;
class SpriteRoot;

// The completion callback of an element's animation: the owner transition.
// One list reused by every start (main thread only), so starting a
// transition's elements allocates nothing once warmed up.
const AnimationDelegate& TransitionCallbackOf(AnimationParams* params);

// ---- colours ----
class ColorTween : public KitoAnimation
{
public:
    bool Start(OrvelEngine::GameObject* subject, AnimationParams* params) override;
    void DoAnim() override;
    void EndInternal() override;
    void LoopReset() override;
    void LateStart() override;
    void Restart() override;
    const void* GetSubject() override { return target; }

    OrvelEngine::Color start{1, 1, 1, 1};
    OrvelEngine::Color delta{0, 0, 0, 0};
    OrvelEngine::Color end{1, 1, 1, 1};
    OrvelEngine::Color current{1, 1, 1, 1};

protected:
    ColorTween(AnimationKind k, bool alpha, bool restarts, bool keepsEndOnLateStart)
        : KitoAnimation(k, true), m_AlphaOnly(alpha), m_Restarts(restarts), m_KeepsEnd(keepsEndOnLateStart)
    {
    }
    bool FullStart(void* t, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                   const AnimationDelegate& completionDel, OrvelEngine::Color begin, OrvelEngine::Color endValue,
                   float length, float wait);
    virtual void* FindTarget(OrvelEngine::GameObject* subject) = 0;
    virtual OrvelEngine::Color Read() = 0;
    virtual void Write(OrvelEngine::Color c) = 0;
    bool TargetLive();

    void* target = nullptr;

private:
    bool m_AlphaOnly;
    bool m_Restarts;
    bool m_KeepsEnd;
};

// The start forms every colour kind offers, typed by its target.
template<class Derived, class Target>
class ColorTweenOf : public ColorTween
{
public:
    using ColorTween::ColorTween;
    using ColorTween::Start;
    bool Start(Target* t, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
               const AnimationDelegate& completionDel, OrvelEngine::Color begin, OrvelEngine::Color endValue,
               float length, float wait)
    {
        return FullStart(t, m, interp, startDel, completionDel, begin, endValue, length, wait);
    }
    // Begins from the target's current colour.
    bool Start(Target* t, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
               const AnimationDelegate& completionDel, OrvelEngine::Color endValue, float length, float wait);
    static Derived* Do(Target* t, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                       const AnimationDelegate& completionDel, OrvelEngine::Color begin, OrvelEngine::Color endValue,
                       float length, float wait);
    static Derived* Do(Target* t, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                       const AnimationDelegate& completionDel, OrvelEngine::Color endValue, float length, float wait);
};

class SpriteTint : public ColorTweenOf<SpriteTint, SpriteRoot>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::SpriteTint;
    SpriteTint() : ColorTweenOf(kKind, false, true, true) {}
    SpriteRoot* get_sprite() const { return static_cast<SpriteRoot*>(target); }

protected:
    void* FindTarget(OrvelEngine::GameObject* subject) override;
    OrvelEngine::Color Read() override;
    void Write(OrvelEngine::Color c) override;
};

class SpriteAlpha : public ColorTweenOf<SpriteAlpha, SpriteRoot>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::SpriteAlpha;
    SpriteAlpha() : ColorTweenOf(kKind, true, true, true) {}

protected:
    void* FindTarget(OrvelEngine::GameObject* subject) override;
    OrvelEngine::Color Read() override;
    void Write(OrvelEngine::Color c) override;
};

class MaterialTint : public ColorTweenOf<MaterialTint, OrvelEngine::Material>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::MaterialTint;
    MaterialTint() : ColorTweenOf(kKind, false, true, false) {}

protected:
    void* FindTarget(OrvelEngine::GameObject* subject) override;
    OrvelEngine::Color Read() override;
    void Write(OrvelEngine::Color c) override;
};

// The text kinds keep the base Restart: restarting every animation leaves
// text fades as they are.
class TextTint : public ColorTweenOf<TextTint, BitmapText>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::TextTint;
    TextTint() : ColorTweenOf(kKind, false, false, false) {}

protected:
    void* FindTarget(OrvelEngine::GameObject* subject) override;
    OrvelEngine::Color Read() override;
    void Write(OrvelEngine::Color c) override;
};

class TextAlpha : public ColorTweenOf<TextAlpha, BitmapText>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::TextAlpha;
    TextAlpha() : ColorTweenOf(kKind, true, false, false) {}

protected:
    void* FindTarget(OrvelEngine::GameObject* subject) override;
    OrvelEngine::Color Read() override;
    void Write(OrvelEngine::Color c) override;
};

// ---- vectors ----
class VectorTween : public KitoAnimation
{
public:
    bool Start(OrvelEngine::GameObject* subject, AnimationParams* params) override;
    void DoAnim() override;
    void EndInternal() override;
    void LoopReset() override;
    void LateStart() override;
    void Restart() override;
    const void* GetSubject() override { return subject; }

    // Starts from the given value; the short form from the current one.
    bool Start(OrvelEngine::GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
               const AnimationDelegate& completionDel, OrvelEngine::Vector3 begin, OrvelEngine::Vector3 endValue,
               float length, float wait);
    bool Start(OrvelEngine::GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
               const AnimationDelegate& completionDel, OrvelEngine::Vector3 endValue, float length, float wait);

    OrvelEngine::Vector3 start{};
    OrvelEngine::Vector3 delta{};
    OrvelEngine::Vector3 end{};
    OrvelEngine::Vector3 current{};
    OrvelEngine::GameObject* subject = nullptr;
    OrvelEngine::Transform* subjectTransform = nullptr;

protected:
    VectorTween(AnimationKind k, bool pingPongDefault) : KitoAnimation(k, pingPongDefault) {}
    // Looks up what the kind writes on the object; false when it is missing.
    virtual bool Bind(OrvelEngine::GameObject* s);
    virtual bool TargetLive();
    virtual OrvelEngine::Vector3 Read() = 0;
    virtual void Write(OrvelEngine::Vector3 v) = 0;
    virtual void WriteEnd(OrvelEngine::Vector3 v) { Write(v); }
    // Writes the start of a FromTo run with no delay.
    virtual void WriteStart(OrvelEngine::Vector3 v) { Write(v); }
    virtual OrvelEngine::Vector3 DeltaOf(AnimationMode m, OrvelEngine::Vector3 begin, OrvelEngine::Vector3 endValue);
    // Whether the form given both ends raises on a missing object (the
    // others start nothing and answer false).
    virtual bool RaisesOnMissingSubject() const { return false; }
};

template<class Derived>
class VectorTweenOf : public VectorTween
{
public:
    using VectorTween::VectorTween;
    static Derived* Do(OrvelEngine::GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                       const AnimationDelegate& completionDel, OrvelEngine::Vector3 begin, OrvelEngine::Vector3 endValue,
                       float length, float wait);
    static Derived* Do(OrvelEngine::GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                       const AnimationDelegate& completionDel, OrvelEngine::Vector3 endValue, float length, float wait);
};

class Slide : public VectorTweenOf<Slide>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::Slide;
    Slide() : VectorTweenOf(kKind, true) {}
    using VectorTweenOf::Do;
    // The argument order the kit's controls use: the value before the curve.
    static Slide* Do(OrvelEngine::GameObject* s, AnimationMode m, OrvelEngine::Vector3 value, Interpolator interp,
                     const AnimationDelegate& startDel, const AnimationDelegate& completionDel, float length, float wait)
    {
        return Do(s, m, interp, startDel, completionDel, value, length, wait);
    }

protected:
    OrvelEngine::Vector3 Read() override;
    void Write(OrvelEngine::Vector3 v) override;
};

class SpinEuler : public VectorTweenOf<SpinEuler>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::SpinEuler;
    SpinEuler() : VectorTweenOf(kKind, true) {}

protected:
    OrvelEngine::Vector3 Read() override;
    void Write(OrvelEngine::Vector3 v) override;
};

class ScaleAnimation : public VectorTweenOf<ScaleAnimation>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::Grow;
    ScaleAnimation() : VectorTweenOf(kKind, true) {}

protected:
    OrvelEngine::Vector3 Read() override;
    void Write(OrvelEngine::Vector3 v) override;
    OrvelEngine::Vector3 DeltaOf(AnimationMode m, OrvelEngine::Vector3 begin, OrvelEngine::Vector3 endValue) override;
    bool RaisesOnMissingSubject() const override { return true; }
};

class ScreenMoveAnimation : public VectorTweenOf<ScreenMoveAnimation>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::ScreenSlide;
    ScreenMoveAnimation() : VectorTweenOf(kKind, true) {}
    ScreenPlacement* placement = nullptr;

protected:
    bool Bind(OrvelEngine::GameObject* s) override;
    bool TargetLive() override;
    OrvelEngine::Vector3 Read() override;
    void Write(OrvelEngine::Vector3 v) override;
    void WriteEnd(OrvelEngine::Vector3 v) override;
    void WriteStart(OrvelEngine::Vector3 v) override;
    OrvelEngine::Vector3 DeltaOf(AnimationMode m, OrvelEngine::Vector3 begin, OrvelEngine::Vector3 endValue) override;
};

// ---- numbers ----
class AudioTween : public KitoAnimation
{
public:
    bool Start(OrvelEngine::GameObject* subject, AnimationParams* params) override;
    void DoAnim() override;
    void EndInternal() override;
    void LoopReset() override;
    void LateStart() override;
    const void* GetSubject() override { return source; }

    bool Start(OrvelEngine::AudioSource* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
               const AnimationDelegate& completionDel, float begin, float endValue, float length, float wait);
    bool Start(OrvelEngine::AudioSource* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
               const AnimationDelegate& completionDel, float endValue, float length, float wait);

    float start = 0.0F;
    OrvelEngine::AudioSource* source = nullptr;
    float delta = 0.0F;
    float end = 0.0F;

protected:
    AudioTween(AnimationKind k) : KitoAnimation(k, false) {}
    virtual float Read() = 0;
    virtual void Write(float v) = 0;
};

template<class Derived>
class AudioTweenOf : public AudioTween
{
public:
    using AudioTween::AudioTween;
    static Derived* Do(OrvelEngine::AudioSource* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                       const AnimationDelegate& completionDel, float begin, float endValue, float length, float wait);
    static Derived* Do(OrvelEngine::AudioSource* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                       const AnimationDelegate& completionDel, float endValue, float length, float wait);
};

class FadeAudioAnimation : public AudioTweenOf<FadeAudioAnimation>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::SoundVolume;
    FadeAudioAnimation() : AudioTweenOf(kKind) {}

protected:
    float Read() override;
    void Write(float v) override;
};

class PitchAudioAnimation : public AudioTweenOf<PitchAudioAnimation>
{
public:
    static constexpr AnimationKind kKind = AnimationKind::SoundPitch;
    PitchAudioAnimation() : AudioTweenOf(kKind) {}

protected:
    float Read() override;
    void Write(float v) override;
};

// ---- rotation between two orientations ----
// Start and end are the rotations of Euler angles; each step interpolates
// spherically by the curve's fraction. The quaternions are added and
// subtracted per component and never renormalised.
class Spin : public KitoAnimation
{
public:
    static constexpr AnimationKind kKind = AnimationKind::Spin;
    Spin() : KitoAnimation(kKind, true) {}

    bool Start(OrvelEngine::GameObject* subject, AnimationParams* params) override;
    void DoAnim() override;
    void EndInternal() override;
    void LoopReset() override;
    void LateStart() override;
    void Restart() override;
    const void* GetSubject() override { return subject; }

    // Angles in degrees.
    bool Start(OrvelEngine::GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
               const AnimationDelegate& completionDel, OrvelEngine::Vector3 beginAngles, OrvelEngine::Vector3 angles,
               float length, float wait);
    bool Start(OrvelEngine::GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
               const AnimationDelegate& completionDel, OrvelEngine::Vector3 angles, float length, float wait);
    static Spin* Do(OrvelEngine::GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                    const AnimationDelegate& completionDel, OrvelEngine::Vector3 beginAngles, OrvelEngine::Vector3 angles,
                    float length, float wait);
    static Spin* Do(OrvelEngine::GameObject* s, AnimationMode m, Interpolator interp, const AnimationDelegate& startDel,
                    const AnimationDelegate& completionDel, OrvelEngine::Vector3 angles, float length, float wait);

    OrvelEngine::GameObject* subject = nullptr;
    OrvelEngine::Transform* subjectTransform = nullptr;
    OrvelEngine::Quaternion current{0, 0, 0, 1};
    OrvelEngine::Quaternion delta{0, 0, 0, 0};
    OrvelEngine::Quaternion start{0, 0, 0, 1};
    OrvelEngine::Quaternion end{0, 0, 0, 1};
};
