#pragma once
// Named flip-book animations on a SpriteRenderer: each animation shows its
// sprites at a fixed frame rate scaled by a speed factor, once or looping,
// and sends the messages of its frame events to the animated object when
// their frame is reached. Starting an animation stops every other coroutine
// of the animator; the frame loop last started, whether its run ended or was
// cut short, is started again for the next play rather than made anew.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class SpriteFrameEvent : public System::Object
{
public:
    int32_t frame = 0;
    Durnex::Ref<System::String> message;
};

class SpriteFrameAnimation : public System::Object
{
public:
    Durnex::Ref<System::String> name;
    int32_t frameRate = 60;
    float speed = 1.0F;
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::Sprite>>> frames;
    Durnex::Ref<Durnex::Array<Durnex::Ref<SpriteFrameEvent>>> events;

    SpriteFrameAnimation();
    int32_t FrameCount() const { return frames.Get() != nullptr ? frames->Length() : 0; }
};

class SpriteAnimator : public OrvelEngine::DurnexBehaviour
{
public:
    using AnimationRef = Durnex::Ref<SpriteFrameAnimation>;
    using StringRef = Durnex::Ref<System::String>;

    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::SpriteRenderer> spriteRenderer;
    Durnex::Ref<Durnex::Array<AnimationRef>> animations;
    StringRef defaultAnimation;
    bool playing = false;
    AnimationRef current;
    int32_t frameIndex = 0;
    bool loop = false;

    // Engine callbacks.
    void Awake();
    void Start();

    // loop false forgets the current animation first, so it restarts and
    // plays once; loop true keeps an animation that is already current.
    void Play(StringRef name, bool loopIt, int32_t startFrame);
    void PlayFrom(StringRef name, bool loopIt, int32_t startFrame);
    // Continues from the current frame when the current animation is one of `names`.
    void PlayKeepingFrame(StringRef name, int32_t startFrame, Durnex::Ref<Durnex::Array<StringRef>> names);
    void Stop();
    void StopAll();
    AnimationRef FindAnimation(StringRef name);
    bool IsPlaying(StringRef name);
    bool HasAnimation() const { return current.Get() != nullptr; }
    StringRef CurrentName();
    void SetSpeed(StringRef name, float value);
    int32_t FacingSign();
    void Face(float x);
    void FaceToward(float x);

    bool get_Playing() const { return playing; }
    void set_Playing(bool value) { playing = value; }
    AnimationRef get_Current() const { return current; }
    void set_Current(AnimationRef value) { current = value; }
    int32_t get_FrameIndex() const { return frameIndex; }
    void set_FrameIndex(int32_t value) { frameIndex = value; }
    bool get_Loop() const { return loop; }
    void set_Loop(bool value) { loop = value; }

    Durnex::Enumerator FrameLoop();
    void AdvanceFrame();

private:
    void ShowFrame();
    // Readies the frame loop last started for a new run; false when it
    // cannot be started again.
    bool RestartFrameLoop();

    // The frame loop last started, kept for the next start.
    Durnex::Ref<Durnex::Iterator> m_FrameLoop;
    // Set when a loop stopped in the middle of a run is started again: it
    // leaves that run when it resumes.
    bool m_NewRun = false;
};
