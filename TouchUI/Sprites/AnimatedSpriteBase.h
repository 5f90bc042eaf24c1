#pragma once
// A sprite that can play frame animations: the timing of the frame steps,
// the next frame for cross-fading, the animation-done callback and the
// membership in the frame pump. The animations themselves and how a step
// uses them belong to the state sprite (SpriteBase) that derives from it;
// here those operations are empty.
#include <cstdint>
#include <string>
#include "TouchUI/Input/KitCallbackList.h"
#include "TouchUI/Sprites/FrameAnimationPump.h"
#include "TouchUI/Sprites/SpriteRoot.h"

class AnimatedSpriteBase;

// Called with the sprite when an animation ends, in the order of adding.
using AnimationDoneDelegate = KitCallbackList<AnimatedSpriteBase*>;
// Called with the sprite and the frame shown.
using FrameShownDelegate = KitCallbackList<AnimatedSpriteBase*, int32_t>;

class AnimatedSpriteBase : public SpriteRoot, public IFrameAnimated
{
public:
    // Fields, in declaration order.
    bool spareFlag;
    bool blendFrames;
    int32_t defaultAnimation;
    int32_t currentAnimationIndex;
    AnimationDoneDelegate animationDone;
    FrameShownDelegate frameShown;
    float timeSinceFrame;
    float frameInterval;
    float framesDue;
    bool playingFrames;
    bool inPump;
    SpriteFrame nextFrame;
    AnimatedSpriteBase* prevInPump;
    AnimatedSpriteBase* nextInPump;

    // The script constructor: the sprite root's defaults, then the frame.
    void ctor();
    void SetDefaults();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Finalize() override;
    void Clear() override;
    void Copy(SpriteRoot* source) override;
    // A deleted sprite leaves the pump first.
    void Delete() override;
    // Hiding also pauses the animation.
    void Hide(bool h) override;

    void PauseAnimation();
    void ShowStaticFrame();
    bool IsPlayingFrames() const { return playingFrames; }

    // Filled in by the state sprite.
    virtual bool StepAnimation(float) { return false; }
    virtual void StartAnimation(int32_t) {}
    virtual void StartAnimation(const std::string&) {}
    virtual void HaltAnimation() {}
    virtual void ResumeAnimation() {}
    virtual void JoinFramePump() {}
    virtual void LeaveFramePump();

    // Setters of the callbacks and the rate.
    void SetAnimationDoneDelegate(AnimationDoneDelegate::Entry entry) { animationDone.Set(entry); }
    void AddAnimationDoneDelegate(AnimationDoneDelegate::Entry entry) { animationDone.Add(entry); }
    void SetFrameShownDelegate(FrameShownDelegate::Entry entry) { frameShown.Set(entry); }
    void SetFramerate(float framesPerSecond) { frameInterval = 1.0F / framesPerSecond; }
    bool get_playingFrames() const { return playingFrames; }
    // The pump-side names of the same state and operations.
    bool get_animating() const { return playingFrames; }
    bool get_registeredWithPump() const { return inPump; }
    int32_t get_currentAnimIndex() const { return currentAnimationIndex; }
    void set_currentAnimIndex(int32_t value) { currentAnimationIndex = value; }
    // Given true, plays the animation at currentAnimIndex; false does nothing.
    void set_animating(bool value)
    {
        if (value)
            StartAnimation(currentAnimationIndex);
    }
    void PauseFrameClip() { PauseAnimation(); }
    void ResumeFrameClip() { ResumeAnimation(); }
    int32_t get_currentAnimationIndex() const { return currentAnimationIndex; }

    // The pump's link interface.
    bool StepFrameClip(float elapsed) override { return StepAnimation(elapsed); }
    IFrameAnimated* get_prev() override { return prevInPump; }
    void set_prev(IFrameAnimated* item) override { prevInPump = static_cast<AnimatedSpriteBase*>(item); }
    IFrameAnimated* get_next() override { return nextInPump; }
    void set_next(IFrameAnimated* item) override { nextInPump = static_cast<AnimatedSpriteBase*>(item); }
};
