/*
 * Plays a list of owned grid clips as one animation. AdvanceFrame takes frames from the current
 * clip until it refuses, then moves to a neighbouring clip, turns round or starts another run;
 * clipIndex, stepDirection, loopsDone and framePos carry that state between calls.
 * SeekClipPosition and SetPosition set the same state from a fraction of the frames shown instead
 * of by stepping. Methods that change the clips finish with ComputeLength, because length is a
 * stored value; code that edits the public fields directly has to call it itself.
 */
#include "TouchUI/Sprites/FrameAnimationSequence.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"

namespace
{
// Frame counts past the int range stand at its nearest end.
int32_t SequenceCountInInt(int64_t value)
{
    // The clamp works on 64-bit values, so the cast never sees a number that an int32_t cannot
    // hold.
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

FrameAnimationSequence::FrameAnimationSequence(const FrameAnimationSequence& other)
    : name(other.name),
      loopCount(other.loopCount),
      pingPongFrames(other.pingPongFrames),
      frameRate(other.frameRate),
      endAction(other.endAction),
      clipIndex(other.clipIndex),
      stepDirection(other.stepDirection),
      loopsDone(other.loopsDone),
      length(other.length)
{
    // Clips are cloned, so the two sequences share no cursor. A null entry becomes an empty clip:
    // the indices stay aligned and the other methods can dereference each entry unchecked.
    for (const auto& clip : other.clips)
        clips.emplace_back(clip != nullptr ? clip->Clone() : new GridFrameAnimation());
    ComputeLength();
}

GridFrameAnimation* FrameAnimationSequence::GetCurrentClip()
{
    if (clips.empty())
        return nullptr;
    // set_ClipIndex accepts any number, so the index is clamped on use: 7 with three clips gives
    // clip 2.
    return clips[static_cast<size_t>(std::clamp(clipIndex, 0, ClipCount() - 1))].get();
}

std::vector<std::unique_ptr<GridFrameAnimation>>& FrameAnimationSequence::BuildFramesFromGrid(const SpriteRoot& sprite)
{
    for (auto& clip : clips)
        clip->BuildFramesFromGrid(sprite);
    ComputeLength();
    return clips;
}

SpriteFrame FrameAnimationSequence::FrameAtCursor() const
{
    if (clips.empty())
        return SpriteFrame::Default();
    return clips[static_cast<size_t>(std::clamp(clipIndex, 0, ClipCount() - 1))]->FrameAtCursor();
}

void FrameAnimationSequence::AddClipAtEnd(int32_t i, const std::vector<SpriteFrame>& more)
{
    if (i < 0 || i >= ClipCount())
        return;
    clips[static_cast<size_t>(i)]->AddClipAtEnd(more);
    ComputeLength();
}

void FrameAnimationSequence::SetClips(int32_t i, std::vector<SpriteFrame> f)
{
    if (i < 0 || i >= ClipCount())
        return;
    clips[static_cast<size_t>(i)]->SetClips(std::move(f));
    ComputeLength();
}

void FrameAnimationSequence::AppendClip(const FrameAnimation& clip)
{
    // The list holds grid clips only, so the type is checked at run time before the copy is made.
    const auto* grid = dynamic_cast<const GridFrameAnimation*>(&clip);
    if (grid == nullptr)
    {
        SpriteScriptCalls::LogError("A frame animation sequence takes only grid clips; \"" + clip.name + "\" was not added.");
        return;
    }
    clips.emplace_back(grid->Clone());
    ComputeLength();
}

void FrameAnimationSequence::Reset()
{
    // loopsDone returns to 0 here but not in StartReversed, so a fresh backward run calls Reset
    // first and StartReversed second. With framePos at -1, the first forward step counts as frame
    // 0.
    clipIndex = 0;
    stepDirection = 1;
    loopsDone = 0;
    framePos = -1;
    for (auto& clip : clips)
        clip->Reset();
}

void FrameAnimationSequence::StartReversed()
{
    for (auto& clip : clips)
        clip->StartReversed();
    stepDirection = -1;
    // Two clips showing 4 and 12 frames give 15. The subtraction is done in 64 bits and clamped
    // afterwards.
    framePos = SequenceCountInInt(int64_t{CountFramesShown()} - 1);
    clipIndex = ClipCount() - 1;
}

void FrameAnimationSequence::EnterBackward(GridFrameAnimation& clip)
{
    // Both callers reset the clip first. The frame stepped here goes into a throwaway; the step at
    // the end of AdvanceFrame delivers the one that is shown.
    clip.StartReversed();
    SpriteFrame unused;
    clip.AdvanceFrame(unused);
}

// False means there are no clips or no runs left. loopCount counts extra runs: with two clips and
// loopCount 1 the order is 0, 1, 0, 1, then false. lastStepOk holds the answer of the first clip
// asked, so it is false on a step that changes clip.
bool FrameAnimationSequence::AdvanceFrame(SpriteFrame& frame)
{
    const int32_t n = ClipCount();
    if (n < 1)
        return false;
    clipIndex = std::clamp(clipIndex, 0, n - 1);
    lastStepOk = clips[static_cast<size_t>(clipIndex)]->AdvanceFrame(frame);
    if (lastStepOk)
    {
        framePos += stepDirection;
        return true;
    }
    const int32_t k = clipIndex + stepDirection;
    // A neighbour exists in the current direction. It is reset because it may still hold its
    // cursor from an earlier pass.
    if (k >= 0 && k < n)
    {
        clipIndex = k;
        GridFrameAnimation& clip = *clips[static_cast<size_t>(k)];
        clip.Reset();
        if (stepDirection < 0)
            EnterBackward(clip);
    }
    else if (stepDirection > 0 && pingPongFrames)
    {
        // Turning at the far end uses up no run. It goes on with the clip before the last, so
        // three clips play 0, 1, 2, 1, 0; a single clip is clamped back to itself and plays
        // backward.
        stepDirection = -1;
        clipIndex = std::clamp(clipIndex - 1, 0, n - 1);
        GridFrameAnimation& clip = *clips[static_cast<size_t>(clipIndex)];
        clip.Reset();
        EnterBackward(clip);
    }
    else
    {
        // An endless sequence needs the test for -1, since loopsDone >= -1 holds from the start.
        if (loopsDone >= loopCount && loopCount != -1)
            return false;
        ++loopsDone;
        if (pingPongFrames)
        {
            // With back-and-forth this point is reached only after the backward pass, so the
            // direction becomes 1 again. The next run goes on from clip 1, or from clip 0 if it is
            // the only one, and one frame is dropped before the one delivered below.
            clipIndex = std::clamp(clipIndex - stepDirection, 0, n - 1);
            stepDirection = -stepDirection;
            GridFrameAnimation& clip = *clips[static_cast<size_t>(clipIndex)];
            clip.Reset();
            if (stepDirection < 0)
                clip.StartReversed();
            SpriteFrame unused;
            clip.AdvanceFrame(unused);
        }
        else
        {
            clipIndex = 0;
            // For a forward run the step below turns -1 into 0, the first frame of the new run.
            framePos = -1;
            clips[0]->Reset();
        }
    }
    framePos += stepDirection;
    clips[static_cast<size_t>(clipIndex)]->AdvanceFrame(frame);
    return true;
}

int32_t FrameAnimationSequence::CountFramesShown() const
{
    int64_t total = 0;
    for (const auto& clip : clips)
        total += clip->CountFramesShown();
    return SequenceCountInInt(total);
}

// An endless sequence has length -1. Otherwise, a clip of 0.5 seconds with 2 extra cycles adds
// 1.5; back-and-forth over the clips makes that 3, and loopCount 1 makes it 6.
void FrameAnimationSequence::ComputeLength()
{
    if (loopCount < 0)
    {
        length = -1.0F;
        return;
    }
    float sum = 0.0F;
    for (const auto& clip : clips)
    {
        if (clip->extraCycles < 0)
            sum += -1.0F;
        else
            sum += (clip->backAndForth ? 2.0F : 1.0F) * clip->duration *
                   static_cast<float>(int64_t{clip->extraCycles} + 1);
    }
    if (pingPongFrames)
        sum *= 2.0F;
    length = sum * static_cast<float>(int64_t{loopCount} + 1);
}

int32_t FrameAnimationSequence::SeekClipPosition(float t)
{
    // A position that is not a number counts as the start.
    t = std::isnan(t) ? 0.0F : std::clamp(t, 0.0F, 1.0F);
    if (loopCount > 0)
    {
        // With loopCount 1 a run is 0.5 of the range, so t = 0.75 gives loopsDone 1 and leaves 0.5
        // as the position within that run. Without extra runs t already spans the single run and
        // loopsDone stays as it was.
        const float run = 1.0F / static_cast<float>(int64_t{loopCount} + 1);
        // With very many repetitions the end of the range lies past the int range.
        loopsDone = OrvelEngine::Mathf::RoundDownToInt(t / run);
        t = (t - run * static_cast<float>(loopsDone)) / run;
    }
    SetPosition(t);
    return loopsDone;
}

// On success t is rewritten as the fraction within the clip found. With clips of 4 and 12 frames,
// t = 0.625 loses the first share of 0.25, and the remaining 0.375 of a 0.75 share gives clip 1 at
// 0.5. The total must be above zero, which SetPosition checks beforehand.
int32_t FrameAnimationSequence::FindClip(float& t, bool fromLast) const
{
    const float total = static_cast<float>(CountFramesShown());
    const int32_t n = ClipCount();
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t j = fromLast ? n - 1 - i : i;
        const float share = static_cast<float>(clips[static_cast<size_t>(j)]->CountFramesShown()) / total;
        if (t <= share)
        {
            // A clip that shows no frames has share 0 and can still match when t is 0; the test
            // avoids dividing by it.
            t = share > 0.0F ? t / share : 0.0F;
            return j;
        }
        t -= share;
    }
    return -1;
}

void FrameAnimationSequence::SetPosition(float t)
{
    const float total = static_cast<float>(CountFramesShown());
    if (clips.empty() || total <= 0.0F)
        return;
    // With back-and-forth the first half of the range is the forward pass and the second half the
    // backward one, each stretched to 0..1.
    if (!pingPongFrames || t < 0.5F)
    {
        if (pingPongFrames)
        {
            stepDirection = 1;
            t *= 2.0F;
        }
        const int32_t j = FindClip(t, false);
        if (j < 0)
            return;
        clipIndex = j;
        clips[static_cast<size_t>(j)]->SeekClipPosition(t);
    }
    else
    {
        stepDirection = -1;
        float b = (t - 0.5F) * 2.0F;
        const int32_t j = FindClip(b, true);
        if (j < 0)
            return;
        clipIndex = j;
        GridFrameAnimation& clip = *clips[static_cast<size_t>(j)];
        // b runs from the end of the clip, while the clip counts from its start, hence 1 - b. The
        // direction fields are set after the seek, so whatever the seek does to them cannot undo
        // the backward run.
        clip.SeekClipPosition(1.0F - b);
        clip.step = -1;
        clip.reversed = true;
    }
    // The running count stands at the start of the clip found, plus its share.
    int32_t before = 0;
    for (int32_t i = 0; i < clipIndex; ++i)
        before += clips[static_cast<size_t>(i)]->CountFramesShown();
    // A frameIndex below zero counts as the clip's first frame. With 4 frames before the clip and
    // frameIndex 5, the result is 9.
    framePos = before + std::max(clips[static_cast<size_t>(clipIndex)]->frameIndex, 0);
}
