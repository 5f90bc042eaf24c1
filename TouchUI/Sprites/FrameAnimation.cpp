#include "TouchUI/Sprites/FrameAnimation.h"
#include <algorithm>
#include "TouchUI/Sprites/SpriteEngine.h"
#include "TouchUI/Sprites/SpriteLiterals.h"
#include "TouchUI/Sprites/StateAnimation.h"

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
    for (const auto& record : other->frames)
        frames.push_back(record != nullptr ? std::make_unique<SpriteFrameRecord>(*record) : std::make_unique<SpriteFrameRecord>());
}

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
            GetSpriteEngine().LogError(std::string(SpriteLiterals::kFrameCopyFailed) + "the record of frame " + std::to_string(i) +
                                       " of \"" + name + "\" is missing.");
            break;
        }
        frames[i] = state->frames[i]->ToStruct();
    }
    ComputeDuration();
}

void FrameAnimation::ComputeDuration()
{
    duration = 1.0F / framesPerSecond * static_cast<float>(frames.size());
}

float FrameAnimation::TotalDuration() const
{
    if (extraCycles < 0)
        return -1.0F;
    return (backAndForth ? 2.0F * duration : duration) * static_cast<float>(extraCycles + 1);
}

int32_t FrameAnimation::CountFramesShown() const
{
    if (extraCycles == -1)
        return -1;
    const int32_t once = (extraCycles + 1) * get_FrameCount();
    return backAndForth ? once * 2 : once;
}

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
        frameIndex = std::clamp(frameIndex - 1, 0, last);
    }
    else
    {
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

void FrameAnimation::PlaceAtFrame(int32_t i)
{
    frameIndex = std::clamp(i, -1, get_FrameCount() + 1);
}

void FrameAnimation::SetStepDirection(int32_t d)
{
    if (d < 0)
    {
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
    frameIndex = get_FrameCount();
    cyclesDone = 0;
    reversed = true;
}

SpriteFrame FrameAnimation::CurrentFrame() const
{
    if (frames.empty())
        return SpriteFrame::Default();
    return frames[static_cast<size_t>(std::clamp(frameIndex, 0, get_FrameCount() - 1))];
}
