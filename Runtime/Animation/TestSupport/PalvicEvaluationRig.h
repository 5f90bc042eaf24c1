/*
 * Builds the constants one Animator needs and then runs its evaluation by hand, without a scene.
 * The EvaluationRig constructor makes the avatar, controller, value list, animation set and
 * default values in that order, since later steps read what earlier ones made, and ties them
 * together in one AnimatorValueBindings. Nothing can be evaluated until Bind succeeds: it takes
 * the runtime and clip memory from the counting heap, and Evaluate then steps that pair through
 * one frame. AddAnimators makes further runtimes that share the same constants and bindings but
 * keep their memory in arenas of their own. Unbind gives all the per-Animator blocks back, and the
 * constants stay until the rig goes.
 */
#pragma once
// One Animator's evaluation set up as the binding code would leave it, for
// tests and measurements: a controller built by the test builder, clips
// whose curves drive chosen bound values (and, for humanoid or root-motion
// rigs, chosen muscle slots), the animation set with their curve tables,
// the value bindings, the controller runtime and the clip memory set. The
// constants live in the rig's chained allocator; the per-Animator blocks in
// a counting allocator, so a test can see that an evaluation takes nothing.
#include <algorithm>
#include <memory>
#include <vector>
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/ControllerEvaluation.h"
#include "Runtime/Animation/Palvic/HumanPasses.h"
#include "Runtime/Animation/Palvic/RootMotion.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicClipEncoder.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/Animation/TestSupport/PalvicHumanFixture.h"
#include "Runtime/Animation/TestSupport/PalvicMotionClip.h"

namespace palvictest
{
// Picks the avatar in MakeAvatar: plain and root-motion rigs share a three-node skeleton, with the
// root-motion one adding a two-node chain, while a humanoid rig takes its skeleton from a
// TestHuman.
enum class RigKind
{
    kPlain,
    kRootMotion,
    kHumanoid
};

// A bound value driven by a clip: its group index and one key list per lane
// (3 for a position or scale, 4 for a rotation, 1 for a float or an int,
// whose curve picks an entry of the clip's reference table).
struct RigCurve
{
    uint32_t type = palvic::kFloatType;
    // Place within the group of its type, not within the whole value list. FillClip gives table
    // entries only to indices below 16.
    uint32_t index = 0;
    std::vector<std::vector<HermiteKey>> lanes;
};

inline RigCurve FloatCurve(uint32_t index, float v0, float v1) { return {palvic::kFloatType, index, {Line(v0, v1)}}; }
// Only x, y and z become lanes; the w of both ends is dropped.
inline RigCurve PositionCurve(uint32_t index, palvic::float4 a, palvic::float4 b)
{
    return {palvic::kPositionType, index, {Line(a.x, b.x), Line(a.y, b.y), Line(a.z, b.z)}};
}
inline RigCurve ScaleCurve(uint32_t index, palvic::float4 a, palvic::float4 b)
{
    return {palvic::kScaleType, index, {Line(a.x, b.x), Line(a.y, b.y), Line(a.z, b.z)}};
}

// What FillClip turns into one clip record. Curves and slots end up in the same streamed list,
// curves first, so both share one numbering.
struct RigClip
{
    std::vector<RigCurve> curves;
    // Muscle slots of the clip's index array (motion, root, goals, muscles).
    std::vector<SlotCurve> slots;
    // A record without a clip.
    bool missing = false;
    // Both times are also where the start and stop values of every curve are sampled for the
    // clip's value deltas.
    float startTime = 0;
    float stopTime = 1;
    float cycleOffset = 0;
    bool loopTime = false;
    bool loopBlend = false;
    bool loopBlendPositionY = false;
    bool mirror = false;
};

// The bound values, by group, and their defaults.
struct RigValues
{
    uint32_t floats = 2;
    uint32_t positions = 1;
    uint32_t quaternions = 1;
    uint32_t scales = 1;
    uint32_t ints = 0;
    // May be shorter or longer than the group. With two floats and one default, only float 0 is
    // written and float 1 keeps what CreateValueArray gave it; entries past the group's size are
    // ignored.
    std::vector<float> floatDefaults;
    std::vector<palvic::float4> positionDefaults;
};

class EvaluationRig
{
public:
    EvaluationRig(RigKind kind, const ControllerSpec& spec, const std::vector<RigClip>& clips,
                  const RigValues& values = RigValues())
        : m_Constants(1 << 18)
    {
        using namespace palvic;
        // The avatar comes first because the node count of the bindings is read from its skeleton
        // further down.
        m_Avatar = MakeAvatar(kind);
        ControllerConstantBuilder builder(m_Constants);
        m_Controller = builder.Build(spec);
        m_Values = MakeValues(values);
        m_Set = CreateAnimationSet(*m_Controller, static_cast<uint32_t>(clips.size()), m_Constants);
        for (uint32_t i = 0; i < clips.size(); ++i)
            FillClip(m_Set->m_Clips[i], clips[i], i);
        // The set gets a clone of its own, so the bindings' value list and the set's are separate
        // objects: an edit to one after construction does not show in the other.
        m_Set->m_Values = CloneValueArrayConstant(*m_Values, m_Values->m_ValueArray.Size(), m_Constants);
        // Every layer starts with every value let through; a test that wants a masked layer clears
        // entries afterwards through Set().
        for (uint32_t l = 0; l < m_Set->m_LayerCount; ++l)
        {
            m_Set->m_LayerMasks[l] = CreateValueArrayMask(*m_Values, m_Constants);
            SetValueArrayMask(*m_Set->m_LayerMasks[l], true);
        }
        m_Bindings.values = m_Values;
        m_Bindings.defaultValues = CreateValueArray(*m_Values, m_Constants);
        for (uint32_t i = 0; i < values.floatDefaults.size() && i < values.floats; ++i)
            m_Bindings.defaultValues->m_FloatValues[i] = values.floatDefaults[i];
        for (uint32_t i = 0; i < values.positionDefaults.size() && i < values.positions; ++i)
            m_Bindings.defaultValues->m_PositionValues[i] = values.positionDefaults[i];
        // Rotations and scales have no defaults in RigValues, so they start at identity and at
        // one.
        for (uint32_t i = 0; i < values.quaternions; ++i)
            m_Bindings.defaultValues->m_QuaternionValues[i] = float4(0, 0, 0, 1);
        for (uint32_t i = 0; i < values.scales; ++i)
            m_Bindings.defaultValues->m_ScaleValues[i] = float4(1, 1, 1, 1);
        const Skeleton* skeleton = m_Avatar->m_AvatarSkeleton.Get();
        m_Bindings.nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
        // Starts with no skeleton node tied to a bound value. The bindings keep a raw pointer into
        // this vector, so a test may change entries through NodeIndices() but must not resize it,
        // as a reallocation would leave that pointer dangling.
        m_NodeIndices.assign(m_Bindings.nodeCount, SkeletonNodeValueIndices{-1, -1, -1});
        m_Bindings.nodeIndices = m_NodeIndices.empty() ? nullptr : m_NodeIndices.data();
        m_Bindings.layerCount = static_cast<uint32_t>(spec.layers.size());
        // The trailing parentheses zero the flags, so no layer has root motion until a test sets
        // one through LayerRootMotion(). The bindings point at this same array and see the change.
        // At least one flag is made even for a controller without layers.
        m_LayerRootMotion.reset(new bool[std::max<size_t>(spec.layers.size(), 1)]());
        m_Bindings.layerHasRootMotion = m_LayerRootMotion.get();
        m_Bindings.avatar = m_Avatar;
        m_Bindings.controller = m_Controller;
        m_Bindings.animationSet = m_Set;
    }

    ~EvaluationRig()
    {
        // The runtimes go first, while the constants they were built from still exist. The reports
        // are dropped next, since finding a clip's report means reading the clip constant, which
        // lives in m_Constants.
        Unbind();
        for (RigClipRecord& record : m_Records)
        {
            palvic::ForgetClipMotionReport(record.constant);
            palvic::ForgetClipReport(record.constant->m_Clip.Get());
        }
    }
    EvaluationRig(const EvaluationRig&) = delete;
    EvaluationRig& operator=(const EvaluationRig&) = delete;

    // The runtime and clip memory; false when the controller is refused.
    bool Bind(bool hasTransformHierarchy = true)
    {
        // The result overwrites m_Runtime and m_ClipMemory, so call Unbind before binding again.
        // If only the clip memory fails, the runtime stays set and the next Unbind, or the
        // destructor, takes it down.
        m_Runtime = palvic::CreateControllerRuntime(m_Avatar, *m_Controller, *m_Set, *m_Values,
                                                    hasTransformHierarchy, m_Heap);
        if (m_Runtime == nullptr)
            return false;
        m_ClipMemory = palvic::CreateAnimationSetMemory(*m_Set, false, m_Heap);
        return m_ClipMemory != nullptr;
    }
    void Unbind()
    {
        // Each extra Animator's blocks go back to the arena they came from, which must happen
        // before clear() drops the last hold on that arena.
        for (Animator& animator : m_Animators)
        {
            palvic::DestroyAnimationSetMemory(animator.clipMemory, *animator.arena);
            palvic::DestroyControllerRuntime(animator.runtime, *animator.arena);
        }
        m_Animators.clear();
        // The destructor also comes here, so both pointers may be null if Bind was never called or
        // failed. Resetting them afterwards keeps a second Unbind from destroying the same blocks
        // twice.
        palvic::DestroyAnimationSetMemory(m_ClipMemory, m_Heap);
        palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
        m_ClipMemory = nullptr;
        m_Runtime = nullptr;
    }

    // The Animator's evaluation job: the state machines, the controller, the
    // humanoid target scale and the accumulated root motion; the first
    // evaluation ends unless time stood still.
    void Evaluate(float deltaTime) { EvaluateAnimator(*m_Runtime, *m_ClipMemory, deltaTime, false); }

    // Other Animators on the same constants, each with its own runtime and
    // clip memory; false without memory.
    bool AddAnimators(uint32_t count)
    {
        // These blocks bypass m_Heap, so adding Animators leaves the counts read through Heap()
        // unchanged. A failure stops the loop but keeps the Animators made so far.
        for (uint32_t i = 0; i < count; ++i)
        {
            // Each in blocks of its own, as an Animator makes them.
            Animator animator;
            animator.arena.reset(new palvic::memory::ChainedAllocator(palvic::kEvaluationArenaBlockSize));
            animator.runtime =
                palvic::CreateControllerRuntime(m_Avatar, *m_Controller, *m_Set, *m_Values, true, *animator.arena);
            animator.clipMemory = palvic::CreateAnimationSetMemory(*m_Set, false, *animator.arena);
            // Stored before the check, so that a half-made Animator is still found and destroyed
            // by Unbind.
            m_Animators.push_back(animator);
            if (animator.runtime == nullptr || animator.clipMemory == nullptr)
                return false;
        }
        return true;
    }
    uint32_t AnimatorCount() const { return static_cast<uint32_t>(m_Animators.size()); }
    palvic::ControllerRuntime& AnimatorRuntime(uint32_t i) { return *m_Animators[i].runtime; }
    // One frame of Animator i, the human passes included when asked.
    void EvaluateAnimator(uint32_t i, float deltaTime, bool humanPasses)
    {
        EvaluateAnimator(*m_Animators[i].runtime, *m_Animators[i].clipMemory, deltaTime, humanPasses);
    }

    // The state that differs between Animators comes in through the runtime and the clip memory;
    // bindings, avatar, controller and set are the rig's and are shared by all of them. The two
    // must come from the same Animator.
    void EvaluateAnimator(palvic::ControllerRuntime& runtime, palvic::ClipMemorySet& clipMemory, float deltaTime,
                          bool humanPasses)
    {
        palvic::AvatarInput& input = *runtime.m_Input;
        palvic::AvatarMemory& memory = *runtime.m_Memory;
        palvic::AvatarWorkspace& workspace = *runtime.m_Workspace;
        palvic::AvatarOutput& output = *runtime.m_Output;
        input.m_DeltaTime = deltaTime;
        // The state machines run before the controller evaluation, which is handed the same memory
        // and workspace they have just worked on.
        palvic::EvaluateStateMachines(*m_Avatar, input, &output, memory, workspace, *m_Controller, *m_Set);
        palvic::EvaluateController(m_Bindings, input, output, memory, workspace, clipMemory);
        // The scaling has to sit between these two calls: the controller evaluation fills the
        // motion output, and the accumulation below takes the scaled target. MakeAvatar sets the
        // human scale to 1, so nothing changes until a test sets another; at 2, a target
        // translation of 0.5 becomes 1.
        if (palvic::IsHumanoid(*m_Avatar) && output.m_MotionOutput != nullptr)
            output.m_MotionOutput->m_TargetX.t = output.m_MotionOutput->m_TargetX.t * m_Avatar->m_Human->m_Scale;
        palvic::AccumulateAvatarX(*m_Avatar, input, output, memory, workspace);
        // The human passes follow the accumulation and run in a fixed order, the retarget to the
        // avatar skeleton last. Evaluate() leaves them out.
        if (humanPasses)
        {
            palvic::EvaluateAvatarIK(*m_Avatar, input, output, memory, workspace, m_Controller);
            palvic::RunIKPass(*m_Avatar, input, output, memory, workspace, m_Controller);
            palvic::RetargetToAvatarSkeleton(*m_Avatar, input, output, memory, workspace, m_Controller);
        }
        if (deltaTime != 0)
            memory.m_FirstEval = false;
    }
    // Runs just the first step of a frame on the bound runtime, so a test can look at or change
    // the state before calling Controller(). Neither half scales the target, accumulates root
    // motion or clears m_FirstEval.
    void StateMachines(float deltaTime)
    {
        Input().m_DeltaTime = deltaTime;
        palvic::EvaluateStateMachines(*m_Avatar, Input(), m_Runtime->m_Output, Memory(), Workspace(), *m_Controller,
                                      *m_Set);
    }
    // Takes no time of its own: it works with the m_DeltaTime left in the input by the last
    // StateMachines() or Evaluate() call.
    void Controller()
    {
        palvic::EvaluateController(m_Bindings, Input(), *m_Runtime->m_Output, Memory(), Workspace(), *m_ClipMemory);
    }

    // This and the accessors below that reach through m_Runtime or m_ClipMemory need a successful
    // Bind, and the references they return end with Unbind.
    palvic::AvatarInput& Input() { return *m_Runtime->m_Input; }
    palvic::AvatarMemory& Memory() { return *m_Runtime->m_Memory; }
    palvic::AvatarWorkspace& Workspace() { return *m_Runtime->m_Workspace; }
    palvic::AvatarOutput& Output() { return *m_Runtime->m_Output; }
    palvic::ControllerWorkspace& ControllerWorkspace() { return *m_Runtime->m_Workspace->m_ControllerWorkspace; }
    palvic::ControllerMemory& ControllerMemory() { return palvic::GetControllerMemory(*m_Runtime); }
    palvic::StateMachineMemory& Machine(uint32_t s = 0) { return *ControllerMemory().m_StateMachineMemory[s]; }
    palvic::StateMachineOutput& MachineOutput(uint32_t s = 0)
    {
        return *ControllerWorkspace().m_StateMachineOutputArray[s];
    }
    palvic::ValueArray& OutputValues() { return *Output().m_OutputValues; }
    palvic::ValueArray& Parameters() { return *ControllerMemory().m_Values; }
    palvic::ClipMemorySet& ClipMemory() { return *m_ClipMemory; }
    AnimatorValueBindings& Bindings() { return m_Bindings; }
    palvic::AnimationSet& Set() { return *m_Set; }
    // Counts only clips that are not missing, since those alone get a record. With clips {missing,
    // A}, Clip(0) is A, although its entry in the set is m_Clips[1].
    palvic::ClipMuscleConstant& Clip(uint32_t i) { return *m_Records[i].constant; }
    const palvic::AvatarConstant& Avatar() const { return *m_Avatar; }
    palvic::ControllerConstant& ControllerConstant() { return *m_Controller; }
    // Null unless the rig is humanoid.
    TestHuman* Human() { return m_Human.get(); }
    CountingAllocator& Heap() { return m_Heap; }
    std::vector<SkeletonNodeValueIndices>& NodeIndices() { return m_NodeIndices; }
    bool* LayerRootMotion() { return m_LayerRootMotion.get(); }
    // For extra constants a test wants to hang on the rig's own; they live as long as the rig
    // does.
    palvic::memory::Allocator& Constants() { return m_Constants; }

private:
    // Copied into m_Animators by push_back, which is why the arena is held by a shared_ptr: the
    // copies share one arena, and the two raw pointers into it stay valid.
    struct Animator
    {
        std::shared_ptr<palvic::memory::ChainedAllocator> arena;
        palvic::ControllerRuntime* runtime = nullptr;
        palvic::ClipMemorySet* clipMemory = nullptr;
    };
    struct RigClipRecord
    {
        palvic::ClipMuscleConstant* constant;
    };

    palvic::AvatarConstant* MakeAvatar(RigKind kind)
    {
        using namespace palvic;
        if (kind == RigKind::kHumanoid)
        {
            // The human, its skeleton and its pose stay in the TestHuman's own allocator; the
            // avatar constant is built on them, so m_Human has to live as long as m_Avatar is
            // used.
            m_Human.reset(new TestHuman());
            palvic::Human& human = m_Human->GetHuman();
            human.m_Scale = 1;
            return CreateAvatarConstant(human.m_Skeleton.Get(), human.m_SkeletonPose.Get(), human.m_SkeletonPose.Get(),
                                        &human, nullptr, -1, xform(), m_Constants);
        }
        // Root (id 10), Hips (20, the root-motion bone), Spine (30) below it.
        Skeleton* skeleton = CreateSkeleton(3, 2, m_Constants);
        const int32_t parents[3] = {-1, 0, 1};
        for (uint32_t i = 0; i < 3; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = 10 * (i + 1);
        }
        SkeletonPose* pose = CreateSkeletonPose(*skeleton, m_Constants);
        pose->m_X[1].t = float4(0, 1, 0, 0);
        pose->m_X[2].t = float4(0, 0.5F, 0, 0);
        if (kind == RigKind::kPlain)
            return CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, xform(), m_Constants);
        // The chain holds the root and the root-motion bone only. Its ids 10 and 20 repeat those
        // of the first two skeleton nodes, and the index 1 passed below is Hips in both.
        Skeleton* chain = CreateSkeleton(2, 1, m_Constants);
        chain->m_Node[1].m_ParentId = 0;
        chain->m_ID[0] = 10;
        chain->m_ID[1] = 20;
        AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, pose, nullptr, chain, 1, pose->m_X[1], m_Constants);
        // The chain needs a pose sized to its own two nodes; its bone takes the Hips transform so
        // that chain and skeleton agree at rest.
        SkeletonPose* chainPose = CreateSkeletonPose(*chain, m_Constants);
        chainPose->m_X[1] = pose->m_X[1];
        avatar->m_RootMotionSkeletonPose.Set(chainPose);
        return avatar;
    }

    palvic::ValueArrayConstant* MakeValues(const RigValues& values)
    {
        using namespace palvic;
        // Values lie group after group in this order, with ids counting up from 1000 and the last
        // field restarting in each group. The default RigValues give floats 1000 and 1001,
        // position 1002, rotation 1003 and scale 1004, the second float having index 1 and the
        // others index 0.
        const uint32_t counts[5] = {values.floats, values.ints, values.positions, values.quaternions, values.scales};
        const uint32_t types[5] = {kFloatType, kIntType, kPositionType, kQuaternionType, kScaleType};
        const uint32_t total = counts[0] + counts[1] + counts[2] + counts[3] + counts[4];
        // Never made empty: with no bound values, one entry of the unused type fills the place.
        ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, std::max(total, 1u), m_Constants);
        uint32_t v = 0;
        for (int g = 0; g < 5; ++g)
        {
            for (uint32_t i = 0; i < counts[g]; ++i, ++v)
                constant->m_ValueArray[v] = {1000 + v, 0, types[g], i};
        }
        if (total == 0)
            constant->m_ValueArray[0] = {1000, 0, kUnusedType, 0};
        return constant;
    }

    void FillClip(palvic::AnimationSetClip& record, const RigClip& spec, uint32_t index)
    {
        using namespace palvic;
        // Set even for a missing clip, which otherwise keeps its record as the set created it.
        record.m_ClipIndex = index;
        if (spec.missing)
            return;
        ClipCurveSet curves;
        int16_t* tables[AnimationSetClip::kTableCount] = {};
        const uint32_t types[AnimationSetClip::kTableCount] = {kPositionType, kQuaternionType, kScaleType,
                                                               kFloatType, kIntType};
        // One table per value type, in the order of `types`, which differs from the group order in
        // MakeValues. An entry is the number of the value's first curve, or -1 when the clip does
        // not drive it.
        for (int t = 0; t < AnimationSetClip::kTableCount; ++t)
        {
            tables[t] = static_cast<int16_t*>(m_Constants.Allocate(2 * 16, 2));
            std::fill_n(tables[t], 16, static_cast<int16_t>(-1));
            record.m_CurveIndexTables[t] = tables[t];
        }
        // The entry is taken before the lanes are added, so it names the first of them. A position
        // curve at index 0 followed by a float curve at index 1 puts 0 in the position table's
        // entry 0 and 3 in the float table's entry 1.
        for (const RigCurve& curve : spec.curves)
        {
            for (int t = 0; t < AnimationSetClip::kTableCount; ++t)
            {
                if (types[t] == curve.type && curve.index < 16)
                    tables[t][curve.index] = static_cast<int16_t>(curves.streamed.size());
            }
            for (const std::vector<HermiteKey>& lane : curve.lanes)
                curves.streamed.push_back(lane);
        }
        ClipMuscleConstant* constant = m_Constants.Construct<ClipMuscleConstant>(16);
        // Slots carry on the numbering after the value curves: behind the three position lanes and
        // one float lane of the example above, the first slot gets curve 4. Slots not listed keep
        // what the constant was constructed with.
        for (const SlotCurve& slot : spec.slots)
        {
            constant->m_IndexArray[slot.slot] = static_cast<int32_t>(curves.streamed.size());
            curves.streamed.push_back(slot.keys);
        }
        constant->m_Clip.Set(EncodeClip(curves, m_Constants));
        constant->m_StartTime = spec.startTime;
        constant->m_StopTime = spec.stopTime;
        constant->m_CycleOffset = spec.cycleOffset;
        constant->m_LoopTime = spec.loopTime;
        constant->m_LoopBlend = spec.loopBlend;
        constant->m_LoopBlendPositionY = spec.loopBlendPositionY;
        constant->m_Mirror = spec.mirror;
        constant->m_KeepOriginalPositionY = false;
        // One delta per streamed curve, slots included and in the same order, so a curve number
        // from a table or the index array also finds its delta. A clip without curves gets a null
        // array and a count of 0.
        const uint32_t count = static_cast<uint32_t>(curves.streamed.size());
        ValueDelta* deltas = count != 0 ? static_cast<ValueDelta*>(m_Constants.Allocate(sizeof(ValueDelta) * count, 4))
                                        : nullptr;
        for (uint32_t c = 0; c < count; ++c)
        {
            deltas[c].m_Start = ReferenceValue(curves.streamed[c], spec.startTime);
            deltas[c].m_Stop = ReferenceValue(curves.streamed[c], spec.stopTime);
        }
        constant->m_ValueArrayDelta.m_Count = count;
        constant->m_ValueArrayDelta.m_Data.Set(deltas);
        record.m_Clip = constant;
        record.m_CurveCount = count;
        m_Records.push_back({constant});
    }

    // Declared first and so destroyed last, after everything that points into it.
    palvic::memory::ChainedAllocator m_Constants;
    CountingAllocator m_Heap;
    std::unique_ptr<TestHuman> m_Human;
    palvic::AvatarConstant* m_Avatar = nullptr;
    palvic::ControllerConstant* m_Controller = nullptr;
    palvic::ValueArrayConstant* m_Values = nullptr;
    palvic::AnimationSet* m_Set = nullptr;
    AnimatorValueBindings m_Bindings;
    std::vector<SkeletonNodeValueIndices> m_NodeIndices;
    // A plain array rather than a std::vector<bool>, whose packed bits could not be handed to the
    // bindings as a bool pointer.
    std::unique_ptr<bool[]> m_LayerRootMotion;
    std::vector<RigClipRecord> m_Records;
    palvic::ControllerRuntime* m_Runtime = nullptr;
    palvic::ClipMemorySet* m_ClipMemory = nullptr;
    std::vector<Animator> m_Animators;
};

// A layer of one state machine (one motion set) whose states each play one
// clip leaf; state s (name id s + 1) plays clip record `clips[s]`.
inline ControllerSpec StatesPlayingClips(const std::vector<uint32_t>& clips)
{
    ControllerSpec spec;
    spec.layers.resize(1);
    spec.machines.resize(1);
    // For clips {2, 0}, state 1 gets leaf 502 and record 2, and state 2 gets leaf 500 and record
    // 0. The same record may be listed more than once.
    for (size_t s = 0; s < clips.size(); ++s)
    {
        BlendTreeSpec tree = {ClipLeafSpec(clips[s] + 500)};
        StateSpec state = StatePlayingSpec(static_cast<uint32_t>(s + 1), {tree});
        // The state's leaf is the clip record of that index.
        state.leafInfos[0].indexOffset = clips[s];
        spec.machines[0].states.push_back(state);
    }
    return spec;
}
} // namespace palvictest
