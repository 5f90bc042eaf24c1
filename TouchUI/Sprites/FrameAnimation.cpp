/*
 * Copies a state's frame records into a flat array of values and walks a cursor over it. Init
 * fills the array, Reset or PrepareReverse puts the cursor one place outside the end where play
 * begins, and TakeNextFrame then moves it by step, turning or wrapping at the ends. extraCycles
 * counts the runs after the first, with -1 for endless play, and cyclesDone counts those already
 * begun. duration covers a single pass, so the methods here that replace or extend the frames
 * finish with ComputeDuration.
 */
#include "TouchUI/Sprites/FrameAnimation.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include "TouchUI/Sprites/SpriteLiterals.h"
#include "TouchUI/Sprites/StateAnimation.h"

namespace
{
// Counts past the int range stand at its nearest end.
int32_t ClipCountInInt(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

void StateAnimation::EnsureFrameArrays()
{
    const size_t wanted = std::max(sourceIds.size(), sourcePaths.size());
    if (frames.size() != sourceIds.size())
    {
        frames.clear();
        for (size_t i = 0; i < wanted; ++i)
            frames.push_back(std::make_unique<SpriteFrameRecord>());
    }
}

void StateAnimation::CopyFrom(const StateAnimation* other)
{
    if (other == nullptr)
        return;
    name = other->name;
    extraCycles = other->extraCycles;
    backAndForth = other->backAndForth;
    framesPerSecond = other->framesPerSecond;
    endAction = other->endAction;
    sourcePaths = other->sourcePaths;
    sourceIds = other->sourceIds;
    frames.clear();
    // Each record is cloned, so the two states share none. A null record becomes a blank one,
    // which keeps the frame numbers aligned and lets Init read the copy to its end.
    for (const auto& record : other->frames)
        frames.push_back(record != nullptr ? std::make_unique<SpriteFrameRecord>(*record) : std::make_unique<SpriteFrameRecord>());
}

// The cursor is copied too, so a clone made in mid-play goes on from the same frame.
FrameAnimation::FrameAnimation(const FrameAnimation& other)
    : frames(other.frames),
      frameIndex(other.frameIndex),
      step(other.step),
      cyclesDone(other.cyclesDone),
      reversed(other.reversed),
      name(other.name),
      extraCycles(other.extraCycles),
      backAndForth(other.backAndForth),
      framesPerSecond(other.framesPerSecond),
      index(other.index),
      endAction(other.endAction)
{
    ComputeDuration();
}

// Only a null state is ignored; one with an empty frame list still replaces the settings and
// empties the array. The cursor is not touched, so an animation that has already played needs
// Reset or PrepareReverse afterwards.
void FrameAnimation::Init(const StateAnimation* state, int32_t animationIndex)
{
    if (state == nullptr)
        return;
    frames.assign(state->frames.size(), SpriteFrame{});
    index = animationIndex;
    name = state->name;
    extraCycles = state->extraCycles;
    backAndForth = state->backAndForth;
    framesPerSecond = state->framesPerSecond;
    endAction = state->endAction;
    for (size_t i = 0; i < state->frames.size(); ++i)
    {
        if (state->frames[i] == nullptr)
        {
            SpriteScriptCalls::LogError(std::string(SpriteLiterals::kFrameCopyFailed) + "the record of frame " + std::to_string(i) +
                                       " of \"" + name + "\" is missing.");
            break;
        }
        frames[i] = state->frames[i]->ToStruct();
    }
    ComputeDuration();
}

// 30 frames at 15 per second give 2 seconds. framesPerSecond must not be zero, and a rate written
// through frameRate() has no effect on duration until this runs again.
void FrameAnimation::ComputeDuration()
{
    duration = 1.0F / framesPerSecond * static_cast<float>(frames.size());
}

float FrameAnimation::TotalDuration() const
{
    if (extraCycles < 0)
        return -1.0F;
    // In 64 bits: the largest count of extra runs has one run more than an int holds.
    return (backAndForth ? 2.0F * duration : duration) * static_cast<float>(int64_t{extraCycles} + 1);
}

int32_t FrameAnimation::CountFramesShown() const
{
    if (extraCycles == -1)
        return -1;
    // Widened before multiplying: even when doubled, the product of two int-sized factors fits 64
    // bits, so the clamp sees the exact count.
    const int64_t once = (int64_t{extraCycles} + 1) * get_FrameCount();
    return ClipCountInInt(backAndForth ? once * 2 : once);
}

// Three frames played back and forth with one extra run come out as 0 1 2 1 0 1 2 1 0, then false.
// The frame at a turn is not shown twice, because the cursor moves off it in the same call that
// flips the step.
bool FrameAnimation::TakeNextFrame(SpriteFrame& frame)
{
    const int32_t n = get_FrameCount();
    if (n <= 0)
        return false;
    const int32_t last = n - 1;
    const int32_t next = frameIndex + step;
    if (next >= 0 && next <= last)
    {
        frameIndex = next;
        frame = frames[static_cast<size_t>(next)];
        return true;
    }
    if (step > 0 && backAndForth)
    {
        // The turn at the far end is free: no run is counted.
        step = -1;
        // The clamp serves a clip of one frame, where stepping back from 0 would leave the array.
        frameIndex = std::clamp(frameIndex - 1, 0, last);
    }
    else
    {
        // Tested before anything is changed, so further calls after the end keep answering false
        // and the cursor stays on the last frame shown.
        if (cyclesDone >= extraCycles && extraCycles != -1)
            return false;
        ++cyclesDone;
        if (backAndForth)
        {
            frameIndex = std::clamp(frameIndex - step, 0, last);
            step = -step;
        }
        else
            frameIndex = reversed ? last : 0;
    }
    frame = frames[static_cast<size_t>(frameIndex)];
    return true;
}

// The frame placed here counts as already shown: the next TakeNextFrame gives the one after it in
// the step direction. With four frames, -1 leads to frame 0 going forward and 4 leads to frame 3
// going backward.
void FrameAnimation::PlaceAtFrame(int32_t i)
{
    frameIndex = std::clamp(i, -1, get_FrameCount() + 1);
}

void FrameAnimation::SetStepDirection(int32_t d)
{
    if (d < 0)
    {
        // Both are set because the wrap in TakeNextFrame looks at reversed, not at step, to choose
        // the last frame as the start of the next run.
        step = -1;
        reversed = true;
    }
    else
        step = 1;
}

void FrameAnimation::Reset()
{
    frameIndex = -1;
    step = 1;
    cyclesDone = 0;
    reversed = false;
}

void FrameAnimation::PrepareReverse()
{
    step = -1;
    // One past the last frame, so the first backward step lands on it.
    frameIndex = get_FrameCount();
    cyclesDone = 0;
    reversed = true;
}

SpriteFrame FrameAnimation::CurrentFrame() const
{
    // Needed before the clamp, whose upper bound would be -1 with no frames, below its lower
    // bound.
    if (frames.empty())
        return SpriteFrame::Default();
    return frames[static_cast<size_t>(std::clamp(frameIndex, 0, get_FrameCount() - 1))];
}

void FrameAnimation::SetClips(std::vector<SpriteFrame> f)
{
    // The cursor stays where it was, so after a shorter list it may stand past the end;
    // TakeNextFrame then treats that as the end of a pass.
    frames = std::move(f);
    ComputeDuration();
}

void FrameAnimation::AddClipAtEnd(const std::vector<SpriteFrame>& more)
{
    frames.insert(frames.end(), more.begin(), more.end());
    ComputeDuration();
}

void FrameAnimation::SetPosition(float t)
{
    // A position that is not a number counts as the start. Far past either end
    // the cursor stands two steps out, where stepping acts as from further out.
    const float position = static_cast<float>(get_FrameCount() - 1) * t;
    // The clamp must come before the cast, since converting a float outside the int range is
    // undefined. The cast drops the fraction: with five frames, 0.6 gives 2.4 and so frame 2.
    if (std::isnan(position))
        frameIndex = 0;
    else
        frameIndex = static_cast<int32_t>(std::clamp(position, -2.0F, static_cast<float>(get_FrameCount() + 1)));
}

int32_t FrameAnimation::SeekClipPosition(float t)
{
    t = std::isnan(t) ? 0.0F : std::clamp(t, 0.0F, 1.0F);
    const float lastIndex = static_cast<float>(get_FrameCount() - 1);
    // Without extra runs, and for endless play, t spans one pass from first to last frame; step
    // and cyclesDone keep their values.
    if (extraCycles <= 0)
    {
        frameIndex = static_cast<int32_t>(t * lastIndex);
        return 0;
    }
    // The share of the whole play taken by one run. With one extra run it is 0.5, so t = 0.75
    // gives one run done and 0.5 left as the place within the second; of five frames, a clip that
    // only plays forward then stands at frame 2.
    const float run = 1.0F / static_cast<float>(int64_t{extraCycles} + 1);
    // With very many runs the end of the range lies past the int range.
    cyclesDone = OrvelEngine::Mathf::RoundDownToInt(t / run);
    t = (t - run * static_cast<float>(cyclesDone)) / run;
    if (backAndForth)
    {
        if (t < 0.5F)
        {
            frameIndex = static_cast<int32_t>(2.0F * t * lastIndex);
            step = 1;
        }
        else
        {
            // The second half of a run is the way back, counted down from the last frame: with
            // five frames, 0.5 gives frame 4 and 0.75 gives frame 2. The step is set to match, so
            // play goes on in the right direction.
            frameIndex = get_FrameCount() - static_cast<int32_t>((t - 0.5F) * 2.0F * lastIndex) - 1;
            step = -1;
        }
    }
    else
        frameIndex = static_cast<int32_t>(t * lastIndex);
    return cyclesDone;
}

const std::vector<SpriteFrame>& FrameAnimation::BuildFramesFromGrid(int32_t framesPerRow, int32_t rows, int32_t total, float x,
                                                                    float y, float w, float h)
{
    (void)rows; // the rows follow from the count and the row width
    frames.assign(static_cast<size_t>(std::max(total, 0)), SpriteFrame::Default());
    // Guards the division below. Only the first frame gets the rectangle then; the others keep the
    // default one.
    if (framesPerRow <= 0)
    {
        if (!frames.empty())
            frames[0].uvs = OrvelEngine::Rect{x, y, w, h};
    }
    else
    {
        for (int32_t i = 0; i < total; ++i)
        {
            // With four frames per row, frame 5 falls in row 1, column 1, at (x + w, y - h).
            const int32_t r = i / framesPerRow;
            const int32_t c = i % framesPerRow;
            frames[static_cast<size_t>(i)].uvs =
                OrvelEngine::Rect{x + w * static_cast<float>(c), y - h * static_cast<float>(r), w, h};
        }
    }
    ComputeDuration();
    return frames;
}

const std::vector<SpriteFrame>& FrameAnimation::BuildWrappedFrames(OrvelEngine::Vector2 start, OrvelEngine::Vector2 cellSize,
                                                                   int32_t count)
{
    return BuildWrappedFrames(start.x, start.y, cellSize.x, cellSize.y, count);
}

const std::vector<SpriteFrame>& FrameAnimation::BuildWrappedFrames(float x, float y, float w, float h, int32_t count)
{
    frames.assign(static_cast<size_t>(std::max(count, 0)), SpriteFrame::Default());
    float px = x;
    float py = y;
    for (SpriteFrame& frame : frames)
    {
        // The test after this asks whether the next cell's right edge, px + 2w, would pass 1. With
        // cells 0.25 wide starting at 0.5, the cell at 0.75 is the last of its row. Later rows
        // begin at 0, not at x, so they can hold more cells than the first.
        frame.uvs = OrvelEngine::Rect{px, py, w, h};
        // A little slack so that cells that end exactly on the edge still fit.
        if (px + 2.0F * w > 1.01F)
        {
            px = 0.0F;
            py -= h;
        }
        else
            px += w;
    }
    ComputeDuration();
    return frames;
}
