#pragma once
// One frame animation at run time: the frames of a state copied into a
// value array, and the cursor that walks them (forward, backward, back and
// forth, a number of extra runs). The sprite asks it for the next frame and
// acts on the end itself.
#include <cstdint>
#include <string>
#include <vector>
#include "TouchUI/Sprites/SpriteGeometry.h"

class StateAnimation;

class FrameAnimation
{
public:
    FrameAnimation() = default;
    FrameAnimation(const FrameAnimation& other);
    virtual ~FrameAnimation() = default;
    FrameAnimation& operator=(const FrameAnimation&) = delete;

    // Copies the state's frames and settings; nothing for a state without
    // frames. A missing frame record logs an error and the frames from it on
    // stay default.
    void Init(const StateAnimation* state, int32_t animationIndex);
    FrameAnimation* Clone() const { return new FrameAnimation(*this); }

    // The next frame into `frame`; false once the animation has ended
    // (nothing changes then) or when it has no frames.
    bool TakeNextFrame(SpriteFrame& frame);
    void PlaceAtFrame(int32_t i);
    void SetStepDirection(int32_t d);
    int32_t get_StepDirection() const { return step; }
    void Reset();
    void PrepareReverse();
    int32_t get_FrameCount() const { return static_cast<int32_t>(frames.size()); }
    int32_t get_FrameIndex() const { return frameIndex; }
    // The frame at the cursor (the first before any step, the last past the
    // end, as right after PrepareReverse).
    SpriteFrame CurrentFrame() const;
    SpriteFrame GetFrame(int32_t i) const { return frames.at(static_cast<size_t>(i)); }
    float get_Duration() const { return duration; }
    void ComputeDuration();
    // Seconds of the whole play: -1 when it never ends.
    float TotalDuration() const;
    // Frames shown over the whole play: -1 when it never ends.
    int32_t CountFramesShown() const;

    // Replacing and extending the frames; the duration follows.
    void SetClips(std::vector<SpriteFrame> f);
    void AddClipAtEnd(const std::vector<SpriteFrame>& more);
    // The cursor at a fraction of one pass (0 first frame, 1 last).
    void SetPosition(float t);
    // The cursor at a fraction of the whole play, runs and turns included;
    // answers the runs done at that point (0 without extra runs).
    int32_t SeekClipPosition(float t);
    // Frames cut from a grid in UV units: rows left to right, top row first,
    // each later row `h` lower; (x, y) is the first cell's UV corner. The
    // frames become the clip's and are answered.
    const std::vector<SpriteFrame>& BuildFramesFromGrid(int32_t framesPerRow, int32_t rows, int32_t total, float x, float y,
                                                        float w, float h);
    // `count` frames of one cell size from `start`, wrapping to a new row
    // (at x 0, one cell lower) where the next cell would pass the right edge.
    const std::vector<SpriteFrame>& BuildWrappedFrames(OrvelEngine::Vector2 start, OrvelEngine::Vector2 cellSize, int32_t count);
    const std::vector<SpriteFrame>& BuildWrappedFrames(float x, float y, float w, float h, int32_t count);

    std::vector<SpriteFrame> frames;
    int32_t frameIndex = -1;
    int32_t step = 1;
    int32_t cyclesDone = 0;
    bool reversed = false;
    float duration = 0.0F;
    std::string name;
    int32_t extraCycles = 0;
    bool backAndForth = false;
    float framesPerSecond = 15.0F;
    int32_t index = -1;
    int32_t endAction = 0;

    // The other names of the cursor operations.
    bool AdvanceFrame(SpriteFrame& frame) { return TakeNextFrame(frame); }
    void SeekFrame(int32_t i) { PlaceAtFrame(i); }
    void SetStepDir(int32_t d) { SetStepDirection(d); }
    void StartReversed() { PrepareReverse(); }
    int32_t GetFrameCount() const { return get_FrameCount(); }
    SpriteFrame FrameAtCursor() const { return CurrentFrame(); }
    float GetLength() const { return duration; }
    float GetDuration() const { return TotalDuration(); }
    void ComputeLength() { ComputeDuration(); }
    int32_t& loopCount() { return extraCycles; }
    bool& pingPongFrames() { return backAndForth; }
    float& frameRate() { return framesPerSecond; }
    float& length() { return duration; }
    int32_t& stepDirection() { return step; }
    int32_t& loopsDone() { return cyclesDone; }
    bool& playsReversed() { return reversed; }
};
