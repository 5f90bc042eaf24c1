#pragma once
// Several grid clips played one after another as one frame animation, with
// its own extra runs and back-and-forth over the clips. A clip entered
// backward starts at its second-to-last frame (its last one was the turn).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "TouchUI/Sprites/GridFrameAnimation.h"

class SpriteRoot;

class FrameAnimationSequence
{
public:
    FrameAnimationSequence() = default;
    FrameAnimationSequence(const FrameAnimationSequence& other);
    FrameAnimationSequence& operator=(const FrameAnimationSequence&) = delete;
    FrameAnimationSequence* Clone() const { return new FrameAnimationSequence(*this); }

    // Null without clips.
    GridFrameAnimation* GetCurrentClip();
    int32_t get_ClipIndex() const { return clipIndex; }
    void set_ClipIndex(int32_t i) { clipIndex = i; }
    int32_t get_StepDirection() const { return stepDirection; }
    void set_StepDirection(int32_t d) { stepDirection = d; }
    float get_Length() const { return length; }
    int32_t get_FramePos() const { return framePos; }

    // Every clip cuts its frames from the sprite's texture.
    std::vector<std::unique_ptr<GridFrameAnimation>>& BuildFramesFromGrid(const SpriteRoot& sprite);
    SpriteFrame FrameAtCursor() const;
    // Frames for clip i (nothing for an index outside the clips).
    void AddClipAtEnd(int32_t i, const std::vector<SpriteFrame>& more);
    void SetClips(int32_t i, std::vector<SpriteFrame> f);
    // A copy of the clip joins at the end; only grid clips can (others log
    // an error and change nothing).
    void AppendClip(const FrameAnimation& clip);

    void Reset();
    void StartReversed();
    bool AdvanceFrame(SpriteFrame& frame);
    int32_t CountFramesShown() const;
    void ComputeLength();
    int32_t SeekClipPosition(float t);
    void SetPosition(float t);

    std::string name;
    int32_t loopCount = 0;
    bool pingPongFrames = false;
    float frameRate = 15.0F;
    int32_t endAction = 0;
    std::vector<std::unique_ptr<GridFrameAnimation>> clips;
    int32_t clipIndex = 0;
    int32_t stepDirection = 1;
    int32_t loopsDone = 0;
    float length = 0.0F;
    bool lastStepOk = false;
    int32_t framePos = -1;

private:
    int32_t ClipCount() const { return static_cast<int32_t>(clips.size()); }
    // Enters the clip from its end: its last frame is skipped.
    static void EnterBackward(GridFrameAnimation& clip);
    // Finds the clip that holds the fraction t of the frames shown, from the
    // first clip or from the last; -1 when t lies past them all.
    int32_t FindClip(float& t, bool fromLast) const;
};
