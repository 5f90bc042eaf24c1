// Sampling of the runtime clip's streamed, dense and constant curves with the
// per-Animator key cache; clips whose data cannot be sampled safely; the
// port name table.
#include <gtest/gtest.h>
#include <zlib.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/PortNameTable.h"
#include "Runtime/Animation/TestSupport/PalvicClipEncoder.h"
#include "Runtime/Core/TestSupport/ThreadsAtOnce.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using namespace palvic;
using palvictest::ClipCurveSet;
using palvictest::HermiteKey;

namespace
{
// A clip, its memory and an output, all in one chained allocator.
class PalvicSampledClip
{
public:
    // The pointers are filled in the body because they are declared before m_Allocator: members
    // are initialised in declaration order, so an initialiser for clip would run before the
    // allocator it allocates from exists.
    explicit PalvicSampledClip(const ClipCurveSet& curves, const std::vector<uint32_t>* words = nullptr)
        : m_Allocator(4096), m_Curves(curves)
    {
        clip = palvictest::EncodeClip(curves, m_Allocator, words);
        curveCount = palvictest::TotalCurveCount(curves);
        // Null when the clip is refused. Tests therefore assert on memory before they call Sample,
        // which dereferences it without a check.
        memory = CreateClipMemory(*clip, curveCount, m_Allocator);
        output = CreateClipOutput(curveCount, m_Allocator);
    }
    // Another cache over the same clip, for comparing a used memory with one that has no history.
    // It comes from the fixture's allocator, so it must not be used after the fixture is gone.
    ClipMemory* FreshMemory() { return CreateClipMemory(*clip, curveCount, m_Allocator); }
    // Samples every curve at one time, through the fixture's own memory unless another is passed.
    // The memory used keeps its new position, so the result of a test can depend on the calls
    // before it.
    std::vector<float> Sample(float time, ClipMemory* with = nullptr)
    {
        SampleClip(*clip, time, with != nullptr ? *with : *memory, *output);
        // A copy, because each call overwrites the one shared output. Tests hold on to an earlier
        // result while sampling again, and compare two calls within one expression.
        return std::vector<float>(output->m_CurveValues.Get(), output->m_CurveValues.Get() + curveCount);
    }

    Clip* clip;
    ClipMemory* memory;
    ClipOutput* output;
    uint32_t curveCount;

private:
    memory::ChainedAllocator m_Allocator;
    ClipCurveSet m_Curves;
};

// Five curves with different key layouts: curves 1 and 4 start after time 0, curve 3 has a single
// key and curve 2 has keys every quarter. Each key gives its time first and its value second.
// Tests below rely on there being five curves and on these start times.
ClipCurveSet PalvicStreamedCurves()
{
    ClipCurveSet curves;
    curves.streamed = {{{0, 0, 0, 1}, {1, 1, 1, 0}, {2, 3, 2, 2}},
                       {{0.5F, 4, -1, -1}, {1.5F, 2, 0, 0}},
                       {{0, 1, 0, 0}, {0.25F, 2, 0, 0}, {0.5F, 3, 0, 0}, {0.75F, 4, 0, 0}, {1, 5, 0, 0}},
                       {{0, 7, 0, 0}},
                       {{1, -2, 5, 5}, {3, 2, 0, 0}}};
    return curves;
}
} // namespace

TEST(PalvicClipSampling, AFreshMemoryStartsBeforeEveryFrame)
{
    ClipCurveSet curves = PalvicStreamedCurves();
    curves.dense = {{1, 2}, {3, 4}};
    curves.constants = {5, 6, 7};
    PalvicSampledClip sampled(curves);
    ASSERT_NE(sampled.memory, nullptr);
    // The cache covers just the 5 streamed curves. The 2 dense curves appear in neither this count
    // nor the next, although the fixture's total is 5 + 2 + 3 = 10.
    EXPECT_EQ(sampled.memory->m_CurveCacheCount, 5u);
    EXPECT_EQ(sampled.memory->m_ConstantCurveCount, 3u);
    EXPECT_EQ(sampled.memory->m_ReadOffset, 0u);
    // Minus infinity is below every finite time, so a first sample at any of them, negative ones
    // included, lies ahead of the cache.
    EXPECT_EQ(sampled.memory->m_CachedTime, -std::numeric_limits<float>::infinity());

    ClipCurveSet constantsOnly;
    constantsOnly.constants = {1.5F, -2};
    PalvicSampledClip constant(constantsOnly);
    ASSERT_NE(constant.memory, nullptr);
    EXPECT_TRUE(constant.memory->m_CurveCache.IsNull()) << "no streamed curves, no cache";
    for (float time : {-10.0F, 0.0F, 3.5F, 1e6F})
        EXPECT_EQ(constant.Sample(time), (std::vector<float>{1.5F, -2})) << "at " << time;
}

TEST(PalvicClipSampling, StreamedCurvesSampleToTheirKeysAtAndBetweenKeyTimes)
{
    const ClipCurveSet curves = PalvicStreamedCurves();
    PalvicSampledClip sampled(curves);
    ASSERT_NE(sampled.memory, nullptr);
    // The times rise, so one memory serves them all without a rewind. They include key times,
    // points between keys, times before the first keys of curves 1 and 4, and 4.0, which is past
    // the last key at 3.
    for (float time : {0.0F, 0.1F, 0.25F, 0.4F, 0.5F, 0.6F, 0.75F, 1.0F, 1.3F, 1.5F, 1.9F, 2.0F, 2.5F, 3.0F, 4.0F})
    {
        SCOPED_TRACE(testing::Message() << "time " << time);
        const std::vector<float> values = sampled.Sample(time);
        for (size_t c = 0; c < curves.streamed.size(); ++c)
            EXPECT_NEAR(values[c], palvictest::ReferenceValue(curves.streamed[c], time), 1e-4F) << "curve " << c;
        // The memory already stands at this time from the full sample above, so this compares the
        // single-curve path with the whole-clip path on the same cached keys. Both are runtime
        // results, hence the tighter tolerance than against the reference.
        for (size_t c = 0; c < curves.streamed.size(); ++c)
            EXPECT_NEAR(SampleClipCurve(*sampled.clip, time, *sampled.memory, static_cast<uint32_t>(c)), values[c],
                        1e-6F);
    }
}

TEST(PalvicClipSampling, TheCacheMovesForwardAndRewindsToTheSameValues)
{
    PalvicSampledClip sampled(PalvicStreamedCurves());
    ASSERT_NE(sampled.memory, nullptr);
    const std::vector<float> first = sampled.Sample(0.6F);
    const uint32_t offset = sampled.memory->m_ReadOffset;
    EXPECT_GT(offset, 0u);
    EXPECT_EQ(sampled.Sample(0.6F), first);
    EXPECT_EQ(sampled.memory->m_ReadOffset, offset) << "the same time twice reads nothing";
    // The curves have a key at 0.75, which 0.6 had not reached and 0.8 has passed, so the offset
    // has to grow here. Two times with no key between them would not prove that.
    sampled.Sample(0.8F);
    EXPECT_GT(sampled.memory->m_ReadOffset, offset) << "forward only advances";

    sampled.Sample(2.0F);
    const std::vector<float> rewound = sampled.Sample(1.0F);
    ClipMemory* fresh = sampled.FreshMemory();
    // Exact equality is intended: a rewound cache must end up with the same keys as a fresh one,
    // so the arithmetic is identical. The next check wants the same read position too, or later
    // forward samples could differ.
    EXPECT_EQ(rewound, sampled.Sample(1.0F, fresh)) << "2.0 then 1.0 equals a fresh memory at 1.0";
    EXPECT_EQ(sampled.memory->m_ReadOffset, fresh->m_ReadOffset);

    // Back before the first keys of curves 1 and 4: they read as in a fresh memory, not their later segments.
    sampled.Sample(2.5F);
    // Both calls write to the same output, and the order in which they run does not matter because
    // each returns its own copy.
    EXPECT_EQ(sampled.Sample(0.1F), sampled.Sample(0.1F, sampled.FreshMemory()));
    // The first key of curve 1 is at 0.5 and has the value 4. At 0.1 the curve reads 0, not that
    // first value held backwards.
    EXPECT_EQ(sampled.Sample(0.1F)[1], 0.0F);
}

TEST(PalvicClipSampling, DenseCurvesInterpolateFramesAndExtrapolateHalfAFrameBeforeTheStart)
{
    ClipCurveSet curves;
    // With 4 frames a second from time 1, the frame position is (time - 1) x 4, and the three rows
    // of dense are frames 0, 1 and 2 of two curves.
    curves.sampleRate = 4;
    curves.beginTime = 1;
    curves.dense = {{0, 100}, {2, 110}, {6, 90}}; // frames at 1, 1.25 and 1.5
    PalvicSampledClip sampled(curves);
    ASSERT_NE(sampled.memory, nullptr);
    struct DenseCase
    {
        float time;
        float curve0, curve1;
    };
    // Time 1.375 is position 1.5, so curve 0 reads 2 + 0.5 x (6 - 2) = 4. Time 0.875 is position
    // -0.5, and the line through frames 0 and 1 gives 0 - 0.5 x 2 = -1 and 100 - 0.5 x 10 = 95.
    // Position -1 at time 0.75 is already held at frame 0, so the value jumps back to 0 there.
    const DenseCase cases[] = {
        {1.0F, 0, 100}, {1.25F, 2, 110}, {1.5F, 6, 90}, // at frame times
        {1.375F, 4, 100},                               // between frames 1 and 2
        {0.875F, -1, 95},                               // half a frame before: extrapolated
        {0.75F, 0, 100}, {0.25F, 0, 100},               // a full frame or more before: frame 0
        {1.625F, 6, 90}, {9.0F, 6, 90},                 // after the last frame: the last
    };
    for (const DenseCase& c : cases)
    {
        const std::vector<float> values = sampled.Sample(c.time);
        EXPECT_NEAR(values[0], c.curve0, 1e-4F) << "time " << c.time;
        EXPECT_NEAR(values[1], c.curve1, 1e-3F) << "time " << c.time;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false and converting it to an integer is undefined in C++, so a
    // frame index cannot simply be computed from it. Frame 0 of curve 0 holds the expected 0.
    const std::vector<float> atNan = sampled.Sample(nan);
    EXPECT_EQ(atNan[0], 0.0F) << "a time that is no number reads frame 0, inside the data";
}

TEST(PalvicClipSampling, CurvesAreNumberedStreamedThenDenseThenConstant)
{
    ClipCurveSet curves;
    // Every curve has its own constant value, so a position in the output tells which curve landed
    // there. Both dense frames are equal, which keeps the result independent of how time 0.5 falls
    // between them.
    curves.streamed = {{{0, 1, 0, 0}}, {{0, 2, 0, 0}}, {{0, 3, 0, 0}}};
    curves.dense = {{10, 11}, {10, 11}};
    curves.constants = {20, 21};
    PalvicSampledClip sampled(curves);
    ASSERT_NE(sampled.memory, nullptr);
    EXPECT_EQ(sampled.Sample(0.5F), (std::vector<float>{1, 2, 3, 10, 11, 20, 21}));
    struct CurveCase
    {
        uint32_t index;
        float expected;
    };
    // The clip has 3 + 2 + 2 = 7 curves, so index 6 is the last and 7 the first one past the end.
    // Indices past the end read 0 and do not touch the data.
    const CurveCase cases[] = {{2, 3}, {3, 10}, {4, 11}, {5, 20}, {6, 21}, {7, 0}, {1000, 0}};
    for (const CurveCase& c : cases)
        EXPECT_EQ(SampleClipCurve(*sampled.clip, 0.5F, *sampled.memory, c.index), c.expected) << "curve " << c.index;
}

TEST(PalvicClipSampling, ABatchOfCurvesReadsWhatEachCurveReadsAloneAndLeavesUnlistedEntries)
{
    ClipCurveSet curves = PalvicStreamedCurves();
    curves.dense = {{10, 11, 13}, {-1, 1, 4}};
    curves.constants = {20, 21};
    // Two separate clips and memories, so the single-curve calls cannot move the batch's cache to
    // the right place and hide a mistake in it.
    PalvicSampledClip batched(curves);
    PalvicSampledClip single(curves);
    ASSERT_NE(batched.memory, nullptr);
    ASSERT_NE(single.memory, nullptr);
    // Streamed, dense, constant, beyond the clip and "no curve", in an order
    // that jumps between the parts; then streamed curves alone, repeated and
    // out of order. Times run forward, hold and rewind.
    const std::vector<int32_t> lists[] = {{6, 0, -1, 4, 7, 2, 5, 1000, 3, 8, -5, 1}, {4, 0, 2, 2, 1, 3}};
    // The memories are carried over from the first list to the second, so the second list begins
    // with a rewind from 5.0 to 0.0. With 5 streamed, 3 dense and 2 constant curves, indices 0 to
    // 4, 5 to 7 and 8 to 9 belong to the three parts.
    for (const std::vector<int32_t>& list : lists)
    {
        for (float time : {0.0F, 0.3F, 0.3F, 1.2F, 2.6F, 0.7F, -0.4F, 5.0F})
        {
            const uint32_t count = static_cast<uint32_t>(list.size());
            // The fill value 99 is not a value of these curves, so an entry that was skipped can
            // be told from one that was written, including one written as 0.
            std::vector<float> values(count, 99.0F);
            SampleClipCurves(*batched.clip, time, *batched.memory, list.data(), count, values.data());
            for (uint32_t i = 0; i < count; ++i)
            {
                if (list[i] < 0)
                {
                    EXPECT_EQ(values[i], 99.0F) << "an entry below 0 is left as it is";
                    // Cast to unsigned, -1 would become a huge index past the clip, for which a
                    // single call returns 0, not the 99 that must stay here.
                    continue;
                }
                const float alone = SampleClipCurve(*single.clip, time, *single.memory, static_cast<uint32_t>(list[i]));
                // The bits are compared, which is stricter than ==: 0 and -0 would count as
                // different. Batch and single sampling have to agree to the last bit.
                EXPECT_EQ(std::memcmp(&values[i], &alone, sizeof(float)), 0)
                    << "curve " << list[i] << " at " << time << ": " << values[i] << " against " << alone;
            }
        }
    }
}

TEST(PalvicClipSampling, ClipsWhoseDataCannotBeSampledSafelyAreRefusedAndReportedOnce)
{
    const ClipCurveSet good = PalvicStreamedCurves();
    std::vector<uint32_t> noClosing = palvictest::EncodeStream(good.streamed, false);
    std::vector<uint32_t> badCurve = palvictest::EncodeStream(good.streamed);
    // A frame is a time word, a key count word and five words for each key, the curve index first.
    // Word 2 is thus the index of the first key, and valid indices here are 0 to 4.
    badCurve[2] = 5; // the first key of the first frame names curve 5 of 5
    std::vector<uint32_t> cutShort = palvictest::EncodeStream(good.streamed);
    // The last frame takes 2 + 5 x 5 = 27 words. With 3 gone, its count still claims 25 words of
    // keys where 22 are left.
    cutShort.resize(cutShort.size() - 3);
    std::vector<uint32_t> backwards = palvictest::EncodeStream(good.streamed);
    // Skips the first frame's two header words and its keys to reach the time word of the second.
    // With 3 keys in the first frame that is word 2 + 15 = 17.
    const uint32_t secondFrame = 2 + 5 * backwards[1];
    backwards[secondFrame] = palvictest::FloatWord(-1);
    std::vector<uint32_t> tooManyKeys = palvictest::EncodeStream(good.streamed);
    // At 20 bytes a key this is 0x500000000 bytes, which is 0 in 32 bits. The check must not
    // multiply in 32-bit bytes, or the frame would seem to fit.
    tooManyKeys[1] = 0x40000000;

    // One way to spoil the good clip. shape edits the curves before encoding, words replaces the
    // encoded stream, damage edits the finished clip, and curveCountChange shifts the count passed
    // to CreateClipMemory. A null entry leaves its step out.
    struct FaultCase
    {
        const char* name;
        std::function<void(ClipCurveSet&)> shape;
        const std::vector<uint32_t>* words;
        std::function<void(Clip&)> damage;
        int curveCountChange;
        const char* reported;
    };
    const FaultCase cases[] = {
        {"a stream without its closing frame", nullptr, &noClosing, nullptr, 0, "no closing frame"},
        {"a key at the curve count", nullptr, &badCurve, nullptr, 0, "at or above the curve count"},
        {"a frame cut short", nullptr, &cutShort, nullptr, 0, "more keys than the data"},
        {"frames out of time order", nullptr, &backwards, nullptr, 0, "out of time order"},
        {"a key count beyond the data", nullptr, &tooManyKeys, nullptr, 0, "more keys than the data"},
        {"curves but no stream", nullptr, nullptr, [](Clip& c) { c.m_StreamedClip.data.m_Count = 0; }, 0,
         "no closing frame"},
        {"dense curves with 0 frames", [](ClipCurveSet& s) { s.dense = {{1, 2}}; },
         nullptr, [](Clip& c) { c.m_DenseClip.m_FrameCount = 0; }, 0, "curves but no frames"},
        {"a sample array shorter than frames x curves", [](ClipCurveSet& s) { s.dense = {{1, 2}, {3, 4}}; },
         nullptr, [](Clip& c) { c.m_DenseClip.m_FrameCount = 3; }, 0, "shorter than frames x curves"},
        {"a negative frame count", [](ClipCurveSet& s) { s.dense = {{1, 2}}; }, nullptr,
         [](Clip& c) { c.m_DenseClip.m_FrameCount = -1; }, 0, "negative frame count"},
        {"fewer curves than streamed and dense", nullptr, nullptr, nullptr, -1, "below the streamed and dense"},
        {"more curves than the clip holds", nullptr, nullptr, nullptr, 1, "above the curves the clip holds"},
    };
    for (const FaultCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipCurveSet curves = good;
        if (c.shape)
            c.shape(curves);
        memory::ChainedAllocator allocator(4096);
        Clip* clip = palvictest::EncodeClip(curves, allocator, c.words);
        if (c.damage)
            c.damage(*clip);
        // The good curves number 5, so a change of -1 asks for 4 and a change of 1 asks for 6.
        // Both must be refused, as the count has to match the clip from either side.
        const uint32_t count = palvictest::TotalCurveCount(curves) + c.curveCountChange;
        TestSupport::LogCapture log;
        EXPECT_EQ(CreateClipMemory(*clip, count, allocator), nullptr);
        EXPECT_EQ(CreateClipMemory(*clip, count, allocator), nullptr);
        // Two refusals above, one message: the report is remembered for the clip, so creating
        // memories for it again does not flood the log.
        ASSERT_EQ(log.Count(), 1u) << "logged once for the clip";
        EXPECT_EQ(log.CountContaining(c.reported), 1u) << log.Messages()[0];
        ForgetClipReport(clip);
        EXPECT_EQ(CreateClipMemory(*clip, count, allocator), nullptr);
        EXPECT_EQ(log.Count(), 2u) << "forgotten when its data goes away";
        // The clip's allocator ends with this iteration, and the next clip may get the same
        // address. A report still remembered for it would swallow that case's message and break
        // its count of 1.
        ForgetClipReport(clip);
    }

    // The good clip is taken, and so is a clip whose closing frame is at FLT_MAX.
    TestSupport::LogCapture log;
    memory::ChainedAllocator allocator(4096);
    EXPECT_NE(CreateClipMemory(*palvictest::EncodeClip(good, allocator), palvictest::TotalCurveCount(good), allocator),
              nullptr);
    std::vector<uint32_t> maxClosing = palvictest::EncodeStream(good.streamed);
    // The closing frame is the last 2 + 5 x 5 words, one key for each of the five curves, so its
    // time word stands 27 words before the end.
    const uint32_t closing = static_cast<uint32_t>(maxClosing.size()) - 2 - 5 * 5;
    maxClosing[closing] = palvictest::FloatWord(FLT_MAX);
    EXPECT_NE(CreateClipMemory(*palvictest::EncodeClip(good, allocator, &maxClosing), 5, allocator), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(PalvicPortNames, EntriesAreTheCRCOfTheirNames)
{
    const PortNameTable& table = GetPortNameTable();
    EXPECT_EQ(&table, &GetPortNameTable()) << "two calls, one table";
    // Fixed numbers, so a change to the table's order or to the hash fails here even if names and
    // IDs still agree with each other.
    EXPECT_EQ(GetPortNameID(43), 0x7D7FBE84u);
    EXPECT_STREQ(table.entries[43].name, "GravityWeight");
    EXPECT_EQ(GetPortNameID(12), 0x14C6C425u);
    EXPECT_STREQ(table.entries[12].name, "Result");
    EXPECT_EQ(PortNameTable::kCount, 103u);
    const std::pair<uint32_t, const char*> named[] = {{0, "T"}, {15, "Value"}, {40, "DampTime"}, {53, "StateTime"},
                                                      {66, "RootX"}, {67, "LeftFoot.WeightT"}, {102, "DynamicCurve"}};
    for (const auto& [index, name] : named)
        EXPECT_STREQ(table.entries[index].name, name) << index;
    // Sets drop duplicates, so 103 entries in each at the end mean that no name is repeated and no
    // two names share a CRC. An ID therefore stands for exactly one name.
    std::set<std::string> names;
    std::set<uint32_t> ids;
    for (const PortName& entry : table.entries)
    {
        names.insert(entry.name);
        ids.insert(entry.id);
        // strlen leaves out the terminating zero. Hashing it as well would give a different CRC.
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(entry.name), static_cast<uInt>(std::strlen(entry.name)));
        EXPECT_EQ(entry.id, static_cast<uint32_t>(crc)) << entry.name;
    }
    EXPECT_EQ(names.size(), 103u);
    EXPECT_EQ(ids.size(), 103u);
}

// Alone in its process, so the threads below make the first calls.
TEST(PalvicPortNameIsolatedTest, ConcurrentFirstCallsShareOneBuiltTable)
{
    constexpr int kThreads = 8;
    // Sized before the threads start, and each thread writes just its own element, so the vectors
    // need no lock. The checks run afterwards on the calling thread.
    std::vector<const PortNameTable*> seen(kThreads);
    std::vector<uint32_t> gravity(kThreads);
    TestSupport::RunOnThreadsAtOnce(kThreads, [&](int t) {
        seen[t] = &GetPortNameTable();
        gravity[t] = GetPortNameID(43);
    });
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_EQ(gravity[t], 0x7D7FBE84u);
    }
}
