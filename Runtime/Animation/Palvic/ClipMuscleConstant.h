#pragma once
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/Float4.h"
#include "Runtime/Animation/Palvic/HumanPose.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"

// The runtime form of a clip that the state-machine runtime evaluates: plain
// records in the clip's chained allocator, linked by offsets. The player
// reads, writes and copies it; it never computes it from the curves.
namespace palvic
{
// An encoded key stream and the number of curves it animates.
struct StreamedClip
{
    static const char* TypeName() { return "StreamedClip"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;

    OffsetArray<uint32_t> data;
    uint32_t curveCount = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct DenseClip
{
    static const char* TypeName() { return "DenseClip"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 20;

    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0;
    float m_BeginTime = 0;
    OffsetArray<float> m_SampleArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ConstantClip
{
    static const char* TypeName() { return "ConstantClip"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    OffsetArray<float> data;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A new Clip made during a transfer is all zero.
struct Clip
{
    static const char* TypeName() { return "Clip"; }
    static constexpr bool kMayHoldReferences = false;

    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ValueDelta
{
    static const char* TypeName() { return "ValueDelta"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;

    float m_Start = 0;
    float m_Stop = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ClipMuscleConstant
{
    static const char* TypeName() { return "ClipMuscleConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr int kIndexArraySize = 134;

    ClipMuscleConstant();

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    float4 m_AverageSpeed{0, 0, 0, 0};
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0;
    float m_StopTime = 1;
    float m_OrientationOffsetY = 0;
    float m_Level = 0;
    float m_CycleOffset = 0;
    float m_AverageAngularSpeed = 0;
    int32_t m_IndexArray[kIndexArraySize];
    OffsetArray<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Sampling. Curves are numbered streamed first, then dense, then constant.
// The stream is a run of frames, each a time (float), a key count and that
// many keys of five words (curve index, then c0..c3 of the cubic that
// starts at the frame time); it ends with a closing frame at a time no
// sample reaches (FLT_MAX or infinity).

// The segment a streamed curve is on: its start time and cubic.
struct StreamedCurveCache
{
    float time = 0;
    float coefficients[4] = {0, 0, 0, 0};
};

// What a humanoid clip's evaluation derives from its constant alone: the
// start, stop and end frames, the loop blend's cycle error, the import
// settings' turn and offsets. It is kept beside copies of the constant's
// fields it was derived from and derived again when any of them differs, so
// a changed constant never reads stale frames.
struct HumanClipFrames
{
    enum Flag
    {
        kHasMotion,
        kHeightFromFeet,
        kKeepOriginalPositionY,
        kKeepOriginalPositionXZ,
        kKeepOriginalOrientation,
        kLoopBlendOrientation,
        kLoopBlendPositionY,
        kLoopBlendPositionXZ,
        kFlagCount
    };

    bool m_Valid = false;
    // The inputs.
    bool m_Flags[kFlagCount] = {};
    float m_Level = 0;
    float m_OrientationOffsetY = 0;
    // The settings as the constant held them, word for word, compared in one
    // pass on every evaluation: the seven motion slots, the orientation
    // offset and level, and the constant's ten flags (in three words).
    static constexpr int kSettingWords = 7 + 2 + 3;
    uint32_t m_SettingWords[kSettingWords] = {};
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_DeltaRootX;
    xform m_DeltaLeftFootX;
    xform m_DeltaRightFootX;
    // What they give.
    xform m_EndRoot;     // the root at the clip's end
    xform m_Start;       // the motion frames at the start and stop, adjusted
    xform m_Stop;
    xform m_Reference;   // the start frame before any setting changed it
    xform m_CycleError;  // what the loop blend spreads over a cycle
    xform m_Cycle;       // one whole cycle of the motion frame
    float4 m_Turn;       // the settings' turn of each frame
    float m_DX = 0, m_DY = 0, m_DZ = 0;
    // Counts the derivations, so that what was made from one set of frames
    // can tell whether they are still the ones in use.
    uint32_t m_Generation = 0;
};

// What a humanoid evaluation without motion curves made of the root and
// feet it read: their motion frame, the root in that frame and the feet
// placed on it (bent first when loop blending). The next evaluation, whose
// previous root and feet are usually these very transforms, takes its
// previous frame and previous feet from here instead of forming them again;
// it does so only when its previous root and feet are these, bit for bit,
// the derived frames are the generation they were made with and, with loop
// blending, its previous time and the delta feet are the ones they were
// bent with.
struct RecentHumanFrame
{
    bool m_Held = false;
    bool m_LoopBlend = false;
    float m_Normalized = 0;  // the normalized clip time they were bent at
    uint32_t m_FramesGeneration = 0;
    xform m_DeltaLeftFoot;   // the delta feet they were bent by
    xform m_DeltaRightFoot;
    xform m_Root;          // the root and the two foot goals as read
    xform m_LeftFoot;
    xform m_RightFoot;
    // Whether they were read from the values of the root and feet record
    // numbered m_Record, so that its transforms are these.
    bool m_ReadFromRecord = false;
    uint64_t m_Record = 0;
    xform m_Frame;         // their motion frame, adjusted by the settings
    xform m_RootInFrame;   // the root relative to it
    xform m_LeftFootInFrame;
    xform m_RightFootInFrame;
};

// The values of a humanoid clip's root and feet curves (the 21 slots from
// the root on) that its last full sample gave, kept so that the next
// evaluation, whose previous time is usually that sample's time, need not
// sample them again. The curves are set by the humanoid evaluation; each
// full sample of `m_Clip` then records their values and its time. Curves
// that are not held (below 0) record what a missing slot reads.
struct RecentRootAndFeet
{
    static constexpr int kCurveCount = 21;

    const Clip* m_Clip = nullptr;      // null: nothing watched
    uint32_t m_ClipCurveCount = 0;     // the clip's curve count the curves were checked against
    int32_t m_Curves[kCurveCount] = {};// the slots' curves, each below the curve count or -1
    int32_t m_FirstCurve = -1;         // the first curve when they follow each other from it, else -1
    bool m_Held = false;               // the values are those of a full sample at m_Time
    float m_Time = 0;
    uint64_t m_Records = 0;            // counts the samples recorded
    float m_Values[kCurveCount] = {};
};

// Per clip and Animator: where the stream was read to, each streamed
// curve's current segment and, for humanoid clips, the derived frames, the
// last sampled root and feet and the last evaluation's frame of them.
struct ClipMemory
{
    OffsetPtr<StreamedCurveCache> m_CurveCache;
    uint32_t m_CurveCacheCount = 0;
    float m_CachedTime = 0;
    uint32_t m_ReadOffset = 0;
    uint32_t m_ConstantCurveCount = 0;
    HumanClipFrames m_HumanFrames;
    RecentRootAndFeet m_RecentRootAndFeet;
    RecentHumanFrame m_RecentHumanFrame;
};

// Room for the curve values of the largest clip it serves.
struct ClipOutput
{
    OffsetPtr<float> m_CurveValues;
    uint32_t m_CurveCount = 0;
};

// Sizes of the stream's parts, in 32-bit words.
constexpr uint32_t kStreamedFrameHeaderWords = 2;
constexpr uint32_t kStreamedKeyWords = 5;

// The memory for sampling `clip` with `totalCurveCount` curves. A clip whose
// data cannot be sampled safely (a stream without its closing frame or with
// a curve index at or above its curve count, dense curves without frames or
// with fewer samples than frames x curves, more curves than the clip holds)
// is refused: null, and the fault logged once for the clip. Null too
// without memory.
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator);
// The same for the curves of `constant`, which is refused as well (logged
// once for its curves) when its start or stop time, their span or its cycle
// offset is not a finite number: every clip time mapped from them would be
// none; or when its level, start root, motion start or stop frame, delta
// pose or a curve's start or stop value is not: the root motion, loop blend
// or additive difference taken from them would be none.
ClipMemory* CreateClipMemory(const ClipMuscleConstant& constant, uint32_t totalCurveCount,
                             memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
// Lets a clip at this address be reported again (its data is going away).
void ForgetClipReport(const Clip* clip);

ClipOutput* CreateClipOutput(uint32_t count, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

// Every curve's value in curve order, as many as the output has room for.
void SampleClip(const Clip& clip, const float& time, ClipMemory& memory, ClipOutput& output);
// One curve's value; 0 for an index beyond the clip's curves.
float SampleClipCurve(const Clip& clip, const float& time, ClipMemory& memory, uint32_t index);
// The listed curves' values at one time, as SampleClipCurve gives each, into
// values[i]; an entry below 0 leaves its value as it is.
void SampleClipCurves(const Clip& clip, const float& time, ClipMemory& memory, const int32_t* curves, uint32_t count,
                      float* values);
} // namespace palvic
