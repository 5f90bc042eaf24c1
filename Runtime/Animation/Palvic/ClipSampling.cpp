// Sampling of a clip's streamed, dense and constant curves, with the
// per-Animator cache of each streamed curve's segment.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/RecordArrays.h"
#include "Runtime/Animation/Palvic/ReportedOnce.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace palvic
{
namespace clipsampling
{
// Takes over the word's bits through a copy, since reading them through a cast pointer would break
// the aliasing rules. No numeric conversion takes place: the word 0x3F800000 gives 1.0, not a
// number near a billion.
float WordAsFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Why the clip cannot be sampled, or null when it can.
const char* FindClipFault(const Clip& clip, uint32_t totalCurveCount)
{
    // Walks the whole stream once so that the samplers can later rely on the counts the clip
    // states. The checks run in order and the first fault ends the search. Each message is a
    // string literal, so the caller has nothing to free.
    const StreamedClip& streamed = clip.m_StreamedClip;
    const uint32_t words = streamed.data.m_Data.IsNull() ? 0 : streamed.data.Size();
    // Streamed curves without any words still enter this block: the loop does not run, lastTime
    // stays at minus infinity, and the clip is refused for having no closing frame.
    if (words != 0 || streamed.curveCount != 0)
    {
        const uint32_t* stream = streamed.data.Data();
        uint32_t position = 0;
        float lastTime = -std::numeric_limits<float>::infinity();
        while (position < words)
        {
            if (words - position < kStreamedFrameHeaderWords)
                return "a streamed frame is cut short";
            const float time = WordAsFloat(stream[position]);
            const uint32_t keys = stream[position + 1];
            position += kStreamedFrameHeaderWords;
            // NaN needs its own test because each ordered comparison with it is false, so it would
            // slip past the order check. Equal times are allowed: of two frames at 0.5, the later
            // one's keys win in SeekStream.
            if (std::isnan(time) || time < lastTime)
                return "streamed frames are out of time order";
            // Dividing the words left, instead of multiplying the key count, keeps a huge count
            // from wrapping round 32 bits and passing the test. The key loop below then stays
            // inside the data.
            if (keys > (words - position) / kStreamedKeyWords)
                return "a streamed frame holds more keys than the data";
            for (uint32_t k = 0; k < keys; ++k, position += kStreamedKeyWords)
            {
                if (stream[position] >= streamed.curveCount)
                    return "a streamed key names a curve at or above the curve count";
            }
            lastTime = time;
        }
        // A closing frame at FLT_MAX or later gives SeekStream a frame to stop in front of at
        // ordinary times. The last time seen is enough to test, because the order check has made
        // it the largest.
        if (!(lastTime >= FLT_MAX))
            return "the stream has no closing frame";
    }
    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_FrameCount < 0)
        return "the dense clip has a negative frame count";
    if (dense.m_CurveCount != 0)
    {
        if (dense.m_FrameCount == 0)
            return "the dense clip has curves but no frames";
        // Widened before multiplying: 70000 frames of 70000 curves are 4.9 billion samples, which
        // would wrap in 32 bits and seem to fit a short array.
        const uint64_t samples = static_cast<uint64_t>(dense.m_FrameCount) * dense.m_CurveCount;
        const uint64_t held = dense.m_SampleArray.m_Data.IsNull() ? 0 : dense.m_SampleArray.Size();
        if (held < samples)
            return "the dense sample array is shorter than frames x curves";
    }
    // The total counts streamed, dense and constant curves together. With 6 streamed and 3 dense
    // curves a total of 8 is refused here, while a total of 12 needs at least 3 constants to pass
    // the check below.
    const uint64_t keyed = static_cast<uint64_t>(streamed.curveCount) + dense.m_CurveCount;
    if (totalCurveCount < keyed)
        return "the curve count is below the streamed and dense curves";
    const uint32_t constants = clip.m_ConstantClip.data.m_Data.IsNull() ? 0 : clip.m_ConstantClip.data.Size();
    if (totalCurveCount - keyed > constants)
        return "the curve count is above the curves the clip holds";
    return nullptr;
}

// A single infinite or NaN entry fails the whole run; an empty run passes.
bool AllFinite(const float* values, size_t count)
{
    return std::all_of(values, values + count, [](float v) { return std::isfinite(v); });
}

bool FiniteFloat4(const float4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

bool FiniteXform(const xform& x) { return FiniteFloat4(x.t) && FiniteFloat4(x.q) && FiniteFloat4(x.s); }

// Whether the parts of the delta pose the evaluation reads are numbers.
bool FiniteDeltaPose(const HumanPose& pose)
{
    bool finite = FiniteXform(pose.m_RootX) && AllFinite(pose.m_DoFArray, HumanPose::kDoFCount) &&
                  AllFinite(pose.m_LeftHandPose.m_DoFArray, HandPose::kDoFCount) &&
                  AllFinite(pose.m_RightHandPose.m_DoFArray, HandPose::kDoFCount);
    for (const HumanGoal& goal : pose.m_GoalArray)
        finite = finite && FiniteXform(goal.m_X);
    return finite;
}

bool FiniteValueDeltas(const OffsetArray<ValueDelta>& deltas)
{
    const ValueDelta* first = deltas.Data();
    return std::all_of(first, first + LinkedCount(deltas),
                       [](const ValueDelta& d) { return std::isfinite(d.m_Start) && std::isfinite(d.m_Stop); });
}

// Why no clip time can be mapped from the constant's times, or no root
// motion, loop blend or additive difference taken from its frames and
// curve ends, or null.
const char* FindClipConstantFault(const ClipMuscleConstant& constant)
{
    // The span is tested as well because two finite times can overflow when subtracted: -3e38 and
    // 3e38 are both finite floats, but their difference of 6e38 is beyond the float range and
    // becomes infinity.
    if (!std::isfinite(constant.m_StartTime) || !std::isfinite(constant.m_StopTime) ||
        !std::isfinite(constant.m_StopTime - constant.m_StartTime))
        return "its start time, stop time or the span between them is not a finite number";
    if (!std::isfinite(constant.m_CycleOffset))
        return "its cycle offset is not a finite number";
    // The root motion, the loop-blended pose or values, or an additive
    // layer's difference from the start would take no number from them.
    if (!std::isfinite(constant.m_Level) || !FiniteXform(constant.m_StartX) ||
        !FiniteXform(constant.m_MotionStartX) || !FiniteXform(constant.m_MotionStopX) ||
        !FiniteDeltaPose(constant.m_DeltaPose) || !FiniteValueDeltas(constant.m_ValueArrayDelta))
        return "its level, start root, a motion frame, its delta pose or a curve's start or stop value is not a "
               "finite number";
    return nullptr;
}

// The function-local static is built on first use, so RefuseClip and ForgetClipReport find it
// ready whatever the order of static initialization. The second static makes the exclusion call
// run once, after the registry has been constructed.
ReportedOnce<Clip>& Reports()
{
    static ReportedOnce<Clip> reports;
    // Addresses of native clips, compared only: never a script object.
    [[maybe_unused]] static const bool s_Unscanned = Durnex::ExcludeStaticDataFromCollection(&reports, &reports + 1);
    return reports;
}

// Logs the fault once for the clip; the clip gets no memory.
ClipMemory* RefuseClip(const Clip& clip, const char* fault)
{
    // Only the message depends on the registry; the null result is returned for a repeated refusal
    // too, so callers must handle null even when nothing new is logged.
    if (Reports().Add(&clip))
        ErrorString(FormatString("The animation clip's curve data cannot be sampled: %s; the clip is not played.",
                                 fault));
    return nullptr;
}

// Brings every streamed curve's cache to the segment it is on at `time`.
void SeekStream(const StreamedClip& streamed, float time, ClipMemory& memory)
{
    // The cache already stands at this time, so reading many curves one by one at the same time
    // walks the stream only once.
    if (time == memory.m_CachedTime)
        return;
    if (time < memory.m_CachedTime)
    {
        // Replayed from the start; a curve not keyed again by `time` must
        // read as in a fresh memory, not keep a later segment.
        memory.m_CachedTime = -std::numeric_limits<float>::infinity();
        memory.m_ReadOffset = 0;
        std::fill_n(memory.m_CurveCache.Get(), memory.m_CurveCacheCount, StreamedCurveCache());
    }
    const uint32_t* stream = streamed.data.Data();
    const uint32_t words = streamed.data.Size();
    StreamedCurveCache* cache = memory.m_CurveCache.Get();
    // The memory keeps the offset in bytes while the reader counts 32-bit words: an offset of 48
    // resumes at word 12. The same factor is applied when the offset is stored at the end.
    uint32_t position = memory.m_ReadOffset / 4;
    // The stream was checked when the memory was made; the bounds below keep
    // the reader inside the data all the same.
    while (position <= words && words - position >= kStreamedFrameHeaderWords)
    {
        const float frameTime = WordAsFloat(stream[position]);
        // A frame at exactly `time` is applied. The first later frame stays unread and is where
        // the next call resumes, so playing forward reads only the frames newly reached.
        if (!(frameTime <= time))
            break;
        const uint32_t keys = stream[position + 1];
        if (keys > (words - position - kStreamedFrameHeaderWords) / kStreamedKeyWords)
            break;
        const uint32_t* key = stream + position + kStreamedFrameHeaderWords;
        for (uint32_t k = 0; k < keys; ++k, key += kStreamedKeyWords)
        {
            // Skips just this key, so the frame's other keys still take effect.
            if (key[0] >= memory.m_CurveCacheCount)
                continue;
            StreamedCurveCache& entry = cache[key[0]];
            // The frame's time becomes the origin from which EvaluateCache measures. Curves
            // without a key in this frame keep their earlier segment, which is still running.
            entry.time = frameTime;
            std::memcpy(entry.coefficients, key + 1, sizeof(entry.coefficients));
        }
        position += kStreamedFrameHeaderWords + kStreamedKeyWords * keys;
    }
    memory.m_CachedTime = time;
    memory.m_ReadOffset = position * 4;
}

// Evaluates the segment's cubic by Horner's scheme, highest power first, with u as the time since
// the segment began. Coefficients 2, 0, 1, 5 at u = 0.5 give ((1 + 0) * 0.5 + 1) * 0.5 + 5 = 5.75.
inline float EvaluateCache(const StreamedCurveCache& entry, float time)
{
    const float u = time - entry.time;
    const float* c = entry.coefficients;
    return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
}

// The two frames around `time` and the fraction between them (negative
// half a frame before the first, extrapolating).
struct DenseFramePair
{
    // Both pointers lead to a frame's first curve inside the clip's own sample array, so a pair is
    // usable only while that array stays in place.
    const float* a;
    const float* b;
    float fraction;
};

// Turns the time into a position counted in frames. With 11 frames, begin time 0 and rate 30, time
// 0.25 gives s = 7.5: frames 7 and 8 with fraction 0.5. At least one frame must exist, which
// FindClipFault ensures for a clip with dense curves.
DenseFramePair FindDenseFrames(const DenseClip& dense, float time)
{
    const float s = (time - dense.m_BeginTime) * dense.m_SampleRate;
    const int32_t last = dense.m_FrameCount - 1;
    int32_t a;
    int32_t b;
    float fraction = 0;
    // Written as a negation so that a NaN position also lands here and does not reach the integer
    // cast, whose result would be undefined.
    if (!(s > -1))
    {
        a = 0;
        b = 0;
    }
    else if (s >= static_cast<float>(last))
    {
        // With both ends on the last frame and the fraction left at 0, the final value is held.
        // Taking this branch first also keeps very large positions away from the cast.
        a = last;
        b = last;
    }
    else
    {
        // The cast truncates toward zero, so s = -0.5 gives frames 0 and 1 with fraction -0.5. In
        // a clip with one frame, b is clamped back to frame 0 and the fraction scales a difference
        // of zero.
        const int32_t i = static_cast<int32_t>(s);
        fraction = s - static_cast<float>(i);
        a = i < 0 ? 0 : i;
        b = i + 1 < 0 ? 0 : (i + 1 > last ? last : i + 1);
    }
    // Samples lie frame by frame with a frame's curves side by side: frame 7 of a 3-curve clip
    // starts at float 21.
    const float* samples = dense.m_SampleArray.Data();
    return {samples + static_cast<size_t>(a) * dense.m_CurveCount, samples + static_cast<size_t>(b) * dense.m_CurveCount,
            fraction};
}
// Keeps the watched curves' values of a full sample of `clip` that wrote
// the first `written` curves; a watched curve beyond them holds nothing.
void RecordRecentRootAndFeet(const Clip& clip, float time, const float* values, uint32_t written,
                             RecentRootAndFeet& recent)
{
    if (recent.m_Clip != &clip)
        return;
    // Cleared before the checks, so the early return in the loop leaves the record unheld even if
    // some of its values were already overwritten.
    recent.m_Held = false;
    // Curves that follow each other are copied in one go.
    const int32_t first = recent.m_FirstCurve;
    // Comparing `first` with `written` must come before the unsigned subtraction, which would wrap
    // to a huge number for a block starting past the written curves.
    if (first >= 0 && static_cast<uint32_t>(first) <= written &&
        written - static_cast<uint32_t>(first) >= RecentRootAndFeet::kCurveCount)
    {
        std::memcpy(recent.m_Values, values + first, sizeof(recent.m_Values));
        recent.m_Time = time;
        recent.m_Held = true;
        ++recent.m_Records;
        return;
    }
    for (int i = 0; i < RecentRootAndFeet::kCurveCount; ++i)
    {
        // A negative entry is passed over: its slot keeps what it had, and the record can still
        // become held.
        const int32_t curve = recent.m_Curves[i];
        if (curve >= 0 && static_cast<uint32_t>(curve) >= written)
            return;
        if (curve >= 0)
            recent.m_Values[i] = values[curve];
    }
    recent.m_Time = time;
    recent.m_Held = true;
    ++recent.m_Records;
}
} // namespace clipsampling
using namespace clipsampling;

// The clip is checked before anything is allocated. Null can mean a refused clip, which is logged,
// or a failed allocation, which is not logged here.
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator)
{
    if (const char* fault = FindClipFault(clip, totalCurveCount))
        return RefuseClip(clip, fault);
    ClipMemory* memory = allocator.Construct<ClipMemory>(alignof(ClipMemory));
    if (memory == nullptr)
        return nullptr;
    const uint32_t streamedCount = clip.m_StreamedClip.curveCount;
    bool failed = false;
    // Failure is read from the flag and not from a null array, because a clip without streamed
    // curves asks for zero entries.
    memory->m_CurveCache.Set(AllocateRecordArray(allocator, streamedCount, StreamedCurveCache(), 4, failed));
    if (failed)
    {
        allocator.Deallocate(memory);
        return nullptr;
    }
    memory->m_CurveCacheCount = streamedCount;
    // Minus infinity lies before each finite time, so the first SeekStream does not take its early
    // return and reads from the first frame.
    memory->m_CachedTime = -std::numeric_limits<float>::infinity();
    memory->m_ReadOffset = 0;
    // Cannot wrap below zero, since FindClipFault refuses a total under the streamed and dense
    // curves. A total of 12 with 6 streamed and 3 dense leaves 3.
    memory->m_ConstantCurveCount = totalCurveCount - streamedCount - clip.m_DenseClip.m_CurveCount;
    return memory;
}

ClipMemory* CreateClipMemory(const ClipMuscleConstant& constant, uint32_t totalCurveCount,
                             memory::Allocator& allocator)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return nullptr;
    // A fault in the constant is reported against its clip, so it shares the one report with
    // faults in the curve data. A constant without a clip returns null with no report.
    if (const char* fault = FindClipConstantFault(constant))
        return RefuseClip(*clip, fault);
    return CreateClipMemory(*clip, totalCurveCount, allocator);
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The array goes first because its link is stored in the record freed next.
    FreeRecordArray(memory->m_CurveCache, allocator);
    allocator.Deallocate(memory);
}

// The registry compares addresses alone, so an entry left behind by a destroyed clip could be
// mistaken for a new clip placed at the same address.
void ForgetClipReport(const Clip* clip)
{
    Reports().Forget(clip);
}

// The values start at 0, which is what a reader finds for curves past the end of what SampleClip
// writes.
ClipOutput* CreateClipOutput(uint32_t count, memory::Allocator& allocator)
{
    ClipOutput* output = allocator.Construct<ClipOutput>(8);
    if (output == nullptr)
        return nullptr;
    bool failed = false;
    output->m_CurveValues.Set(AllocateRecordArray(allocator, count, 0.0F, 4, failed));
    if (failed)
    {
        allocator.Deallocate(output);
        return nullptr;
    }
    output->m_CurveCount = count;
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    FreeRecordArray(output->m_CurveValues, allocator);
    allocator.Deallocate(output);
}

// Writes the streamed, dense and constant curves end to end, cut off at the output's size. With 5,
// 2 and 4 of them and room for 9, they fill indices 0 to 4, 5 to 6 and 7 to 8, and two constants
// are dropped.
void SampleClip(const Clip& clip, const float& time, ClipMemory& memory, ClipOutput& output)
{
    float* values = output.m_CurveValues.Get();
    const uint32_t room = output.m_CurveCount;
    uint32_t written = 0;

    const uint32_t streamedCount = memory.m_CurveCacheCount;
    if (streamedCount != 0)
    {
        SeekStream(clip.m_StreamedClip, time, memory);
        const StreamedCurveCache* cache = memory.m_CurveCache.Get();
        const uint32_t n = std::min(streamedCount, room);
        // Four curves at a time, then the rest; one formula.
        uint32_t c = 0;
        for (; c + 4 <= n; c += 4)
        {
            float u[4];
            float r[4];
            for (int lane = 0; lane < 4; ++lane)
                u[lane] = time - cache[c + lane].time;
            for (int lane = 0; lane < 4; ++lane)
            {
                const float* k = cache[c + lane].coefficients;
                r[lane] = ((k[0] * u[lane] + k[1]) * u[lane] + k[2]) * u[lane] + k[3];
            }
            std::memcpy(values + c, r, sizeof(r));
        }
        for (; c < n; ++c)
            values[c] = EvaluateCache(cache[c], time);
        written = n;
    }

    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_CurveCount != 0 && written < room)
    {
        const DenseFramePair pair = FindDenseFrames(dense, time);
        const uint32_t n = std::min(dense.m_CurveCount, room - written);
        for (uint32_t c = 0; c < n; ++c)
            values[written + c] = pair.a[c] + pair.fraction * (pair.b[c] - pair.a[c]);
        written += n;
    }

    // The smaller of the count fixed at creation and the data held, so the copy cannot read past
    // the constants.
    const uint32_t constants = std::min(memory.m_ConstantCurveCount, clip.m_ConstantClip.data.Size());
    if (constants != 0 && written < room)
    {
        const uint32_t n = std::min(constants, room - written);
        std::memcpy(values + written, clip.m_ConstantClip.data.Data(), sizeof(float) * n);
        written += n;
    }
    RecordRecentRootAndFeet(clip, time, values, written, memory.m_RecentRootAndFeet);
}

// Uses the index order of SampleClip, and an index past the last group reads 0. It moves the same
// stream cache, so switching back and forth between two times replays the stream at each step
// back. The recent root and feet record is left alone.
float SampleClipCurve(const Clip& clip, const float& time, ClipMemory& memory, uint32_t index)
{
    if (index < memory.m_CurveCacheCount)
    {
        SeekStream(clip.m_StreamedClip, time, memory);
        return EvaluateCache(memory.m_CurveCache[index], time);
    }
    const uint32_t k = index - memory.m_CurveCacheCount;
    const DenseClip& dense = clip.m_DenseClip;
    if (k < dense.m_CurveCount)
    {
        const DenseFramePair pair = FindDenseFrames(dense, time);
        return pair.a[k] + pair.fraction * (pair.b[k] - pair.a[k]);
    }
    const uint32_t constant = k - dense.m_CurveCount;
    const bool held = constant < memory.m_ConstantCurveCount && constant < clip.m_ConstantClip.data.Size();
    return held ? clip.m_ConstantClip.data[constant] : 0.0F;
}

void SampleClipCurves(const Clip& clip, const float& time, ClipMemory& memory, const int32_t* curves, uint32_t count,
                      float* values)
{
    const uint32_t streamedCount = memory.m_CurveCacheCount;
    // Usually every listed curve is streamed: one seek and a plain loop.
    bool allStreamed = count != 0;
    // The cast turns a negative entry into a very large index, so a list containing one goes to
    // the general loop below.
    for (uint32_t i = 0; i < count; ++i)
        allStreamed = allStreamed && static_cast<uint32_t>(curves[i]) < streamedCount;
    if (allStreamed)
    {
        SeekStream(clip.m_StreamedClip, time, memory);
        const StreamedCurveCache* cache = memory.m_CurveCache.Get();
        for (uint32_t i = 0; i < count; ++i)
            values[i] = EvaluateCache(cache[curves[i]], time);
        return;
    }
    const DenseClip& dense = clip.m_DenseClip;
    bool seeked = false;
    bool paired = false;
    DenseFramePair pair{};
    for (uint32_t i = 0; i < count; ++i)
    {
        // The slot in `values` stays as the caller left it, so a default has to be stored there
        // before the call.
        if (curves[i] < 0)
            continue;
        const uint32_t index = static_cast<uint32_t>(curves[i]);
        if (index < streamedCount)
        {
            // The time is the same for the whole list, so one seek and one dense frame search
            // serve all entries, and each is done only if a curve of its kind turns up.
            if (!seeked)
            {
                SeekStream(clip.m_StreamedClip, time, memory);
                seeked = true;
            }
            values[i] = EvaluateCache(memory.m_CurveCache[index], time);
            continue;
        }
        const uint32_t k = index - streamedCount;
        if (k < dense.m_CurveCount)
        {
            if (!paired)
            {
                pair = FindDenseFrames(dense, time);
                paired = true;
            }
            values[i] = pair.a[k] + pair.fraction * (pair.b[k] - pair.a[k]);
            continue;
        }
        const uint32_t constant = k - dense.m_CurveCount;
        const bool held = constant < memory.m_ConstantCurveCount && constant < clip.m_ConstantClip.data.Size();
        values[i] = held ? clip.m_ConstantClip.data[constant] : 0.0F;
    }
}
} // namespace palvic
