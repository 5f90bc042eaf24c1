// Frame animation clips built from frame arrays, grids and wrapped rows, their
// positioning, grid clips cut from a sprite's texture and played by the
// sprite, and sequences of grid clips. The sprite and the log are real: on
// the kit's player bench, under a main camera.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "TouchUI/KitAliases.h"
#include "TouchUI/Sprites/FrameAnimationSequence.h"
#include "TouchUI/Sprites/GridFrameAnimation.h"
#include "TouchUI/Sprites/SpriteBase.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Sprites/FrameAnimationPump.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace FrameAnimationClipTests
{
namespace
{
using OrvelEngine::Rect;
using OrvelEngine::Vector2;

// n frames whose UV x is the frame number / 100, so a shown frame tells its number.
std::vector<SpriteFrame> Numbered(int n, int first = 0)
{
    std::vector<SpriteFrame> frames;
    for (int i = 0; i < n; ++i)
    {
        SpriteFrame f = SpriteFrame::Default();
        // With first 10, the frame at i = 4 gets x 0.14, which Number turns back into 14.
        // Different starting numbers let a test tell which clip a frame came from.
        f.uvs = Rect{static_cast<float>(first + i) / 100.0F, 0.0F, 0.01F, 0.01F};
        frames.push_back(f);
    }
    return frames;
}
int Number(const SpriteFrame& f)
{
    // Rounds instead of truncating, since a hundredth is not exact in a float and the product may
    // fall just under the whole number.
    return static_cast<int>(std::lround(f.uvs.x * 100.0F));
}

// Plays on from wherever the cursor stands, without a reset, and works for clips and sequences
// alike. The limit is tested before stepping, so an endless clip stops there and no extra frame is
// consumed.
template<class Clip>
std::vector<int> Walk(Clip& clip, int limit = 60)
{
    std::vector<int> shown;
    SpriteFrame frame{};
    while (static_cast<int>(shown.size()) < limit && clip.AdvanceFrame(frame))
        shown.push_back(Number(frame));
    return shown;
}

// The loop count is the number of repeats after the first run: 0 plays once, 1 plays twice, and -1
// plays without end.
std::unique_ptr<GridFrameAnimation> GridClip(int frames, int first, int loops = 0, bool pingPong = false)
{
    auto clip = std::make_unique<GridFrameAnimation>();
    clip->SetClips(Numbered(frames, first));
    clip->loopCount() = loops;
    clip->pingPongFrames() = pingPong;
    return clip;
}

TEST(FrameClipTest, PingPongRunsRepeatAndEndlessClipsReportNoEnd)
{
    FrameAnimation clip;
    clip.SetClips(Numbered(4));
    clip.loopCount() = 1;
    clip.pingPongFrames() = true;
    clip.Reset();
    // Two runs out and back show 13 frames, because the frame at each turn is shown once: 3
    // between out and back, 0 between the runs.
    EXPECT_EQ(Walk(clip), (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0}));
    SpriteFrame frame{};
    EXPECT_FALSE(clip.AdvanceFrame(frame));
    // The total counts passes in full, 4 frames x 2 directions x 2 runs = 16, not the 13 steps
    // walked above. The duration follows the same rule: a pass of 4 frames at 4 a second lasts 1
    // second, and four passes last 4.
    EXPECT_EQ(clip.CountFramesShown(), 16);
    clip.frameRate() = 4.0F;
    clip.ComputeLength();
    EXPECT_FLOAT_EQ(clip.GetLength(), 1.0F);
    EXPECT_FLOAT_EQ(clip.GetDuration(), 4.0F);

    // An endless clip answers -1 for both its duration and its frame total, so callers must check
    // for that before doing arithmetic with them.
    clip.loopCount() = -1;
    clip.Reset();
    EXPECT_EQ(Walk(clip, 500).size(), 500U);
    EXPECT_EQ(clip.GetDuration(), -1.0F);
    EXPECT_EQ(clip.CountFramesShown(), -1);

    FrameAnimation empty;
    EXPECT_FALSE(empty.AdvanceFrame(frame));
    // Two frames at a rate of zero divide by zero, which gives an infinite length in floating
    // point.
    empty.frameRate() = 0.0F;
    empty.SetClips(Numbered(2));
    EXPECT_TRUE(std::isinf(empty.GetLength()));
}

TEST(FrameClipTest, TheCursorRightAfterAReverseStartReadsTheLastFrame)
{
    FrameAnimation clip;
    clip.SetClips(Numbered(5, 10));
    clip.StartReversed();
    // The cursor stands one past the last frame, so that the first backward step lands on index 4.
    // Reading at the cursor must therefore be held to the last frame, 14, instead of indexing past
    // the array.
    ASSERT_EQ(clip.frameIndex, 5);
    EXPECT_EQ(Number(clip.FrameAtCursor()), 14);
    clip.Reset();
    EXPECT_EQ(Number(clip.FrameAtCursor()), 10);
    SpriteFrame frame{};
    clip.StartReversed();
    // The first step shows the same frame 14 that the cursor read before it, so a reversed start
    // loses no frame.
    ASSERT_TRUE(clip.AdvanceFrame(frame));
    EXPECT_EQ(Number(frame), 14);
}

TEST(FrameClipTest, ArraysAreReplacedAndExtendedWithTheirLength)
{
    FrameAnimation clip;
    clip.frameRate() = 10.0F;
    clip.SetClips(Numbered(3));
    // Replacing the array refreshes the length at once: 3 frames at 10 a second are 0.3 seconds,
    // and the two added below make it 0.5.
    EXPECT_FLOAT_EQ(clip.length(), 0.3F);
    clip.AddClipAtEnd(Numbered(2, 50));
    ASSERT_EQ(clip.GetFrameCount(), 5);
    EXPECT_EQ(Number(clip.GetFrame(3)), 50);
    EXPECT_FLOAT_EQ(clip.length(), 0.5F);
    clip.SetPosition(0.5F);
    // A position scales the last index, not the count: 0.5 x 4 = 2.
    EXPECT_EQ(clip.frameIndex, 2);
}

TEST(FrameClipTest, SeekingPlacesTheCursorInTheRightRunAndDirection)
{
    FrameAnimation clip;
    clip.SetClips(Numbered(10));
    // Without repeats the end position rests on the last frame, index 9, and no run counts as
    // finished. Positions below zero are held to the start.
    EXPECT_EQ(clip.SeekClipPosition(1.0F), 0);
    EXPECT_EQ(clip.frameIndex, 9);
    EXPECT_EQ(clip.SeekClipPosition(-3.0F), 0);
    EXPECT_EQ(clip.frameIndex, 0);

    struct Case
    {
        int loops;
        bool pingPong;
        float t;
        // The completed runs the seek returns, then the cursor's index and the direction of its
        // next step.
        int runs, index, step;
    };
    // The position covers the whole play, so it is first multiplied by the runs: 0.75 of two runs
    // is 1.5, meaning one run done and half of the next, 0.5 x 9 cut down to index 4. A ping-pong
    // run spends its first half going out; 0.375 of two runs is 0.75 of the first, half way back,
    // so the index is 9 - 4 = 5.
    const Case cases[] = {
        {1, false, 0.25F, 0, 4, 1},  // half of the first run
        {1, false, 0.75F, 1, 4, 1},  // half of the second
        {1, true, 0.125F, 0, 4, 1},  // a quarter: going out
        {1, true, 0.375F, 0, 5, -1}, // three quarters: coming back
        {3, false, 1.0F, 4, 0, 1},   // past the last run: its start
    };
    for (const Case& c : cases)
    {
        // The cases share one clip, so the cursor of the case before is dropped first.
        clip.Reset();
        clip.loopCount() = c.loops;
        clip.pingPongFrames() = c.pingPong;
        EXPECT_EQ(clip.SeekClipPosition(c.t), c.runs) << c.loops << " " << c.t;
        EXPECT_EQ(clip.frameIndex, c.index) << c.loops << " " << c.t;
        EXPECT_EQ(clip.stepDirection(), c.step) << c.loops << " " << c.t;
    }
}

// Positions from a script that are not numbers count as the start; positions
// far past an end leave the cursor just beyond it, and the next frame is the
// one it would be from any further out.
TEST(FrameClipTest, PositionsNotANumberOrFarOutsideTheClipKeepTheCursorNearItsFrames)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float t;
        int index;
        int next; // the frame shown by the next step, -1 for none
    };
    // With ten frames the cursor is held between -2 and 11. Position 3 would be index 27 and
    // becomes 11, just as infinity does. A step from either limit is still outside the frames and
    // shows nothing, while one from index 4 shows 5.
    const Case cases[] = {
        {0.5F, 4, 5}, {nan, 0, 1}, {inf, 11, -1}, {1e30F, 11, -1}, {-inf, -2, -1}, {-1e30F, -2, -1}, {3.0F, 11, -1},
    };
    for (const Case& c : cases)
    {
        FrameAnimation clip;
        clip.SetClips(Numbered(10));
        clip.SetPosition(c.t);
        EXPECT_EQ(clip.frameIndex, c.index) << c.t;
        SpriteFrame frame = SpriteFrame::Default();
        const bool stepped = clip.AdvanceFrame(frame);
        // The frame is read only after a successful step; a refused one is recorded as -1.
        EXPECT_EQ(stepped ? Number(frame) : -1, c.next) << c.t;
    }
    // One frame: the pass has no length, and no length times infinity is not a number.
    FrameAnimation single;
    single.SetClips(Numbered(1));
    single.SetPosition(inf);
    EXPECT_EQ(single.frameIndex, 0);

    FrameAnimation clip;
    clip.SetClips(Numbered(10));
    clip.loopCount() = 3;
    // Starts away from zero, so the 0 expected below has to come from the seek.
    clip.frameIndex = 7;
    EXPECT_EQ(clip.SeekClipPosition(nan), 0);
    EXPECT_EQ(clip.frameIndex, 0);

    FrameAnimationSequence sequence;
    // The temporary clip dies at the end of this statement, so the sequence must hold a copy of
    // its own.
    sequence.AppendClip(*GridClip(4, 0));
    sequence.loopCount = 2;
    EXPECT_EQ(sequence.SeekClipPosition(nan), 0);
    EXPECT_EQ(sequence.get_ClipIndex(), 0);
    EXPECT_EQ(sequence.clips[0]->frameIndex, 0);
}

// Run counts up to the largest int act as counts: the totals saturate, the
// whole play lasts (count + 1) runs, and seeking the end lands on the last run.
TEST(FrameClipTest, RunCountsUpToTheLargestIntGiveSaturatedTotalsAndSeekToTheLastRun)
{
    // One more than this count does not fit an int, yet the number of runs is the count plus one.
    // These cases fail if that sum wraps to a negative number.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case
    {
        int loops;
        bool pingPong;
        int framesShown;
        float duration; // at one second a pass
        int runsAtEnd;  // answered by seeking position 1
        int runsHalfWay;
    };
    // Small counts give plain products: 4 frames x 4 runs = 16, doubled by ping-pong. At kMax - 1
    // there are 2147483647 runs, which a float rounds to 2147483648, so both large counts share a
    // duration. Half of that is 1073741824 runs, which still fits an int, while the end is held at
    // kMax.
    const Case cases[] = {
        {3, false, 16, 4.0F, 4, 2},
        {3, true, 32, 8.0F, 4, 2},
        {kMax - 1, false, kMax, 2147483648.0F, kMax, 1073741824},
        {kMax, false, kMax, 2147483648.0F, kMax, 1073741824},
        {kMax, true, kMax, 4294967296.0F, kMax, 1073741824},
    };
    for (const Case& c : cases)
    {
        FrameAnimation clip;
        clip.frameRate() = 4.0F;
        clip.SetClips(Numbered(4));
        clip.loopCount() = c.loops;
        clip.pingPongFrames() = c.pingPong;
        EXPECT_EQ(clip.CountFramesShown(), c.framesShown) << c.loops;
        EXPECT_EQ(clip.GetDuration(), c.duration) << c.loops;
        EXPECT_EQ(clip.SeekClipPosition(1.0F), c.runsAtEnd) << c.loops;
        // Seeking the end of a repeated clip leaves the cursor at the start of a run, unlike the
        // clip without repeats, which rests on its last frame.
        EXPECT_EQ(clip.frameIndex, 0) << c.loops;
        EXPECT_EQ(clip.SeekClipPosition(0.5F), c.runsHalfWay) << c.loops;
        // Played from the start, the runs repeat.
        clip.Reset();
        // Twelve frames of a four-frame clip need more than one run, so a repeat count that
        // wrapped would end the walk early.
        EXPECT_EQ(Walk(clip, 12).size(), 12U) << c.loops;
    }
}

TEST(FrameSequenceTest, RepetitionCountsUpToTheLargestIntGiveSaturatedTotalsAndSeekToTheLastRepetition)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case
    {
        int clipLoops;
        int loops;
        int framesShown;
        float length; // two clips of four frames, a second a clip
        int loopsAtEnd;
    };
    // The frame total covers the clips' own repeats but not the sequence's, while the length
    // covers both. In the first case two clips of 4 frames run twice, 16 frames in 4 seconds, and
    // four repetitions last 16 seconds.
    const Case cases[] = {
        {1, 3, 16, 16.0F, 4},
        {kMax, 0, kMax, 2147483648.0F * 2.0F, 0},
        {0, kMax - 1, 8, 2.0F * 2147483648.0F, kMax},
        {0, kMax, 8, 2.0F * 2147483648.0F, kMax},
    };
    for (const Case& c : cases)
    {
        FrameAnimationSequence sequence;
        sequence.AppendClip(*GridClip(4, 0, c.clipLoops));
        sequence.AppendClip(*GridClip(4, 10, c.clipLoops));
        for (auto& clip : sequence.clips)
        {
            // The clips get their new lengths before the sequence computes its own, which is built
            // from theirs and from the repeat count set in between.
            clip->frameRate() = 4.0F;
            clip->ComputeLength();
        }
        sequence.loopCount = c.loops;
        sequence.ComputeLength();
        EXPECT_EQ(sequence.CountFramesShown(), c.framesShown) << c.clipLoops << " " << c.loops;
        EXPECT_EQ(sequence.get_Length(), c.length) << c.clipLoops << " " << c.loops;
        EXPECT_EQ(sequence.SeekClipPosition(1.0F), c.loopsAtEnd) << c.clipLoops << " " << c.loops;
        sequence.StartReversed();
        // A reversed start stands on the last frame counted from zero, so even a saturated total
        // gives a valid position, kMax - 1.
        EXPECT_EQ(sequence.get_FramePos(), c.framesShown - 1) << c.clipLoops << " " << c.loops;
        sequence.Reset();
        // After the first four frames, a clip with repeats starts over at 0 and 1; one without
        // hands over to the second clip, 10 and 11.
        EXPECT_EQ(Walk(sequence, 6), (std::vector<int>{0, 1, 2, 3, c.clipLoops > 0 ? 0 : 10, c.clipLoops > 0 ? 1 : 11}))
            << c.clipLoops << " " << c.loops;
    }
}

TEST(FrameClipTest, GridsAndWrappedRowsCutFramesInUVSpace)
{
    FrameAnimation wrapped;
    const std::vector<SpriteFrame>& frames = wrapped.BuildWrappedFrames(Vector2{0.0F, 0.75F}, Vector2{0.25F, 0.25F}, 6);
    ASSERT_EQ(frames.size(), 6U);
    // Four cells of width 0.25 fill the row up to x 1. The fifth wraps to x 0 and one cell height
    // lower, 0.75 - 0.25 = 0.5, since UV y grows upward.
    const float xs[] = {0.0F, 0.25F, 0.5F, 0.75F, 0.0F, 0.25F};
    const float ys[] = {0.75F, 0.75F, 0.75F, 0.75F, 0.5F, 0.5F};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(frames[i].uvs.x, xs[i]) << i;
        EXPECT_FLOAT_EQ(frames[i].uvs.y, ys[i]) << i;
        EXPECT_FLOAT_EQ(frames[i].uvs.width, 0.25F);
        EXPECT_FLOAT_EQ(frames[i].uvs.height, 0.25F);
    }
    // The clip plays at 15 frames a second unless told otherwise, so six frames last 6 / 15
    // seconds.
    EXPECT_FLOAT_EQ(wrapped.GetLength(), 6.0F / 15.0F);

    FrameAnimation grid;
    // The arguments are columns, rows, the number of frames, the first cell's corner and the cell
    // size. Five frames leave the sixth cell of the 3 x 2 grid out.
    const std::vector<SpriteFrame>& cells = grid.BuildFramesFromGrid(3, 2, 5, 0.1F, 0.8F, 0.2F, 0.3F);
    ASSERT_EQ(cells.size(), 5U);
    // The fifth frame: row 1, column 1.
    EXPECT_FLOAT_EQ(cells[4].uvs.x, 0.1F + 0.2F);
    EXPECT_FLOAT_EQ(cells[4].uvs.y, 0.8F - 0.3F);
    EXPECT_FLOAT_EQ(cells[2].uvs.x, 0.1F + 0.4F);
    EXPECT_FLOAT_EQ(cells[2].uvs.y, 0.8F);
    // Frames keep the default frame's offsets.
    EXPECT_EQ(cells[4].scaleFactor.x, SpriteFrame::Default().scaleFactor.x);

    FrameAnimation single;
    // With no columns just the first frame is cut. The list still has the three frames asked for,
    // the others keeping the default UVs.
    const std::vector<SpriteFrame>& one = single.BuildFramesFromGrid(0, 2, 3, 0.1F, 0.8F, 0.2F, 0.3F);
    ASSERT_EQ(one.size(), 3U);
    EXPECT_FLOAT_EQ(one[0].uvs.x, 0.1F);
    EXPECT_EQ(one[1].uvs.x, SpriteFrame::Default().uvs.x);
}

// The kit's player bench, the frame pump's state cleared at both ends.
class FrameClipBench : public kit_player::KitPlayerBench
{
protected:
    FrameClipBench() : KitPlayerBench("frame-clips") {}
    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.clearFramePump = true;
        // A fatal assertion inside StartBench only leaves that function; the wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(StartBench(parts));
    }
    void TearDown() override { StopBench(); }
};

class GridClipSpriteTest : public FrameClipBench
{
protected:
    void SetUp() override
    {
        FrameClipBench::SetUp();
        // The camera is an object in the running player, so the bench has to be started before it
        // is added.
        ASSERT_NO_FATAL_FAILURE(kit_player::AddMainCameraObject(Vector3f(0, 0, -10), 0.01F));
    }

    // Put together inactive, so that it wakes with its settings in place.
    static StateSprite* Sprite()
    {
        Durnex::Ref<OrvelEngine::GameObject> holder = kit_player::NewInactiveObject("Grid");
        StateSprite* sprite = holder->AddComponent<StateSprite>().Get();
        EXPECT_NE(sprite, nullptr);
        sprite->width = 1;
        sprite->height = 1;
        holder->SetActive(true);
        // Called by hand, so the sprite is ready without a player frame having to run first.
        sprite->Start();
        // A 64 x 64 texture.
        sprite->RefreshTexelScale(64, 64);
        return sprite;
    }
};

TEST_F(GridClipSpriteTest, AGridClipCutFromTheSpritesTexturePlaysOnTheSprite)
{
    StateSprite* sprite = Sprite();
    GridFrameAnimation none;
    // A grid with none of its cell settings filled in answers null, not an empty list, so the
    // result must be checked before use.
    EXPECT_EQ(none.BuildFramesFromGrid(*sprite), nullptr);

    auto owned = std::make_unique<GridFrameAnimation>();
    // The plain pointer stays good after ownership moves into the sprite's list below, as the clip
    // itself does not move.
    GridFrameAnimation* grid = owned.get();
    grid->firstCellPixel = Vector2{0.0F, 0.0F};
    grid->cellPixelSize = Vector2{16.0F, 16.0F};
    grid->framesPerRow = 4;
    grid->rowCount = 2;
    grid->totalCells = 6;
    grid->frameRate() = 10.0F;
    const std::vector<SpriteFrame>* frames = grid->BuildFramesFromGrid(*sprite);
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->size(), 6U);
    // The top row of the texture is the top of UV space; the fifth cell is a row lower.
    const Vector2 origin = sprite->PixelPointToUV(Vector2{0.0F, 0.0F});
    // A cell 16 pixels wide on a 64 pixel texture is 0.25 in UV space. Pixel rows count downward
    // and UV y upward, so the second row lies 0.25 lower.
    EXPECT_FLOAT_EQ((*frames)[1].uvs.x, 0.25F);
    EXPECT_FLOAT_EQ((*frames)[1].uvs.y, origin.y);
    EXPECT_FLOAT_EQ((*frames)[4].uvs.x, 0.0F);
    EXPECT_FLOAT_EQ((*frames)[4].uvs.y, origin.y - 0.25F);

    // Clone hands over a new object that the caller must delete.
    std::unique_ptr<GridFrameAnimation> copy(grid->Clone());
    EXPECT_EQ(copy->totalCells, 6);
    EXPECT_EQ(copy->GetFrameCount(), 6);

    sprite->animations.push_back(std::move(owned));
    sprite->StartAnimation(grid);
    // Starting the animation already shows the first frame, so it is recorded before any step.
    // Each step of one frame interval then brings the next, until the sprite reports the end.
    // Quarters are exact in a float, so the lists can be compared directly.
    std::vector<float> xs{sprite->frameData.uvs.x};
    while (xs.size() < 10 && sprite->StepAnimation(sprite->frameInterval))
        xs.push_back(sprite->frameData.uvs.x);
    EXPECT_EQ(xs, (std::vector<float>{0.0F, 0.25F, 0.5F, 0.75F, 0.0F, 0.25F}));
    EXPECT_FLOAT_EQ(sprite->frameData.uvs.y, origin.y - 0.25F);
}

TEST(FrameSequenceTest, ClipsPlayInTurnAndABackwardEntryStartsAtTheSecondToLastFrame)
{
    FrameAnimationSequence sequence;
    SpriteFrame frame{};
    EXPECT_FALSE(sequence.AdvanceFrame(frame));
    // Clips put straight into the list bypass the sequence's own bookkeeping, so the length and
    // cursor are brought up to date by hand afterwards.
    sequence.clips.push_back(GridClip(3, 0));
    sequence.clips.push_back(GridClip(2, 10));
    sequence.ComputeLength();
    sequence.Reset();
    EXPECT_EQ(Walk(sequence), (std::vector<int>{0, 1, 2, 10, 11}));
    EXPECT_EQ(sequence.CountFramesShown(), 5);
    EXPECT_FLOAT_EQ(sequence.get_Length(), 5.0F / 15.0F);

    sequence.pingPongFrames = true;
    sequence.ComputeLength();
    // As with single clips, the length counts both passes in full, ten frames, although the walk
    // below shows seven.
    EXPECT_FLOAT_EQ(sequence.get_Length(), 10.0F / 15.0F);
    sequence.Reset();
    // The turn after the last clip goes back to the one before it, entered
    // from its end: its last frame (2) is skipped.
    EXPECT_EQ(Walk(sequence), (std::vector<int>{0, 1, 2, 10, 11, 1, 0}));

    sequence.pingPongFrames = false;
    sequence.loopCount = 1;
    sequence.Reset();
    EXPECT_EQ(Walk(sequence), (std::vector<int>{0, 1, 2, 10, 11, 0, 1, 2, 10, 11}));
    // The position counts within one repetition: after ten frames shown it is 4, the last of five,
    // not 9.
    EXPECT_EQ(sequence.get_FramePos(), 4);

    sequence.loopCount = -1;
    sequence.ComputeLength();
    EXPECT_EQ(sequence.get_Length(), -1.0F);
    sequence.Reset();
    EXPECT_EQ(Walk(sequence, 200).size(), 200U);

    sequence.loopCount = 0;
    // The last clip is entered by the reversed start and plays both its frames, 11 and 10. The
    // first clip is entered from its end during play, so its frame 2 is skipped.
    sequence.StartReversed();
    EXPECT_EQ(sequence.get_ClipIndex(), 1);
    EXPECT_EQ(sequence.get_FramePos(), 4);
    EXPECT_EQ(Walk(sequence), (std::vector<int>{11, 10, 1, 0}));
}

using FrameSequenceBenchTest = FrameClipBench;

TEST_F(FrameSequenceBenchTest, CopiesAppendsAndPositions)
{
    FrameAnimationSequence sequence;
    sequence.AppendClip(*GridClip(4, 0));
    sequence.AppendClip(*GridClip(4, 20));
    FrameAnimation plain;
    plain.name = "plain";
    plain.SetClips(Numbered(2));
    // A sequence takes only grid clips. The plain one is refused with a single error carrying its
    // name, and the list stays at two.
    sequence.AppendClip(plain);
    ASSERT_EQ(sequence.clips.size(), 2U);
    const std::vector<std::string> errors = Logged(kLogKindError);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("plain"), std::string::npos);

    sequence.AddClipAtEnd(1, Numbered(2, 40));
    // An index outside the list changes nothing, here or with -1 below. The second clip therefore
    // grows just once, 4 + 2 = 6, and with the first cut to two frames the total is eight.
    sequence.AddClipAtEnd(5, Numbered(2, 40));
    EXPECT_EQ(sequence.clips[1]->GetFrameCount(), 6);
    sequence.SetClips(0, Numbered(2, 60));
    sequence.SetClips(-1, Numbered(9));
    EXPECT_EQ(sequence.CountFramesShown(), 8);
    EXPECT_FLOAT_EQ(sequence.get_Length(), 8.0F / 15.0F);

    // Half way falls in the second clip (two of eight frames come first).
    sequence.SetPosition(0.5F);
    EXPECT_EQ(sequence.get_ClipIndex(), 1);
    // The first clip takes 2 / 8 = 0.25 of the time. The remaining 0.25 is a third of the second
    // clip's 0.75, and a third of its last index 5 is 1.67, cut down to 1. That is frame 21.
    EXPECT_EQ(sequence.clips[1]->frameIndex, 1);
    EXPECT_EQ(Number(sequence.FrameAtCursor()), 21);

    sequence.pingPongFrames = true;
    // With ping-pong, 0.9 of two passes is 1.8, so the way back is 0.8 done. The second clip takes
    // up the first 0.75 of that way, which leaves the cursor in the first clip, moving backward.
    sequence.SetPosition(0.9F);
    EXPECT_EQ(sequence.get_StepDirection(), -1);
    EXPECT_EQ(sequence.get_ClipIndex(), 0);
    EXPECT_EQ(sequence.clips[0]->stepDirection(), -1);
    EXPECT_TRUE(sequence.clips[0]->playsReversed());

    sequence.pingPongFrames = false;
    sequence.loopCount = 1;
    // 0.75 of two repetitions is 1.5: one is done and the cursor is half way through the next,
    // again in the second clip.
    EXPECT_EQ(sequence.SeekClipPosition(0.75F), 1);
    EXPECT_EQ(sequence.get_ClipIndex(), 1);

    std::unique_ptr<FrameAnimationSequence> copy(sequence.Clone());
    ASSERT_EQ(copy->clips.size(), 2U);
    // The copy owns separate clips, so playing or changing it leaves the original alone. It does
    // carry over the progress, including the repetition counted by the seek above.
    EXPECT_NE(copy->clips[0].get(), sequence.clips[0].get());
    EXPECT_EQ(copy->clips[1]->GetFrameCount(), 6);
    EXPECT_EQ(copy->loopsDone, 1);
    EXPECT_EQ(Number(copy->GetCurrentClip()->GetFrame(0)), 20);
}
} // namespace
} // namespace FrameAnimationClipTests
