// Controllers as the player gets them: written with the fixture writer
// beside their clips, read on the loading thread through the
// PersistentManager and taken over here; waking them builds the bindings of
// the loaded clips.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"
#include "Runtime/Animation/TestSupport/ClipLoadFixture.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/Animation/TestSupport/SetBindingLayoutChecks.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using namespace setbindingtest;

// Writes controllers to a file, loads them back and checks what survives, from the stored constant
// up to a running state machine. The fixture builds source controllers in memory, and the tests
// pick their loaded twins by position, so the order of the written list matters. A loaded
// controller is woken before its bindings are read, and a runtime is then built from its constant
// together with the animation set in those bindings. The tests of outsized data use a derived
// fixture whose runtimes allocate from a capped heap, which shows both refused sizes and blocks
// left behind.
class AnimatorControllerLoad : public ClipLoadFixture
{
protected:
    AnimatorControllerLoad() : ClipLoadFixture("controller-load") {}
    void RegisterExtraClassCallbacks() override
    {
        ClipLoadFixture::RegisterExtraClassCallbacks();
        RuntimeAnimatorController::RegisterClassCallbacks();
        AnimatorController::RegisterClassCallbacks();
        AnimatorOverrideController::RegisterClassCallbacks();
    }

    // Serialises the constant alone, without name, clip list or string table, so that two
    // controllers can be compared byte for byte on their constant. The const_cast is needed
    // because Transfer takes a mutable reference; the same call fills the object when reading.
    static std::vector<uint8_t> ConstantBytes(AnimatorController& controller)
    {
        return WriteBytes(0, [&](BinaryWriteTransfer& transfer) {
            transfer.SetUserData(&controller.GetAllocator());
            transfer.Transfer(*const_cast<palvic::ControllerConstant*>(controller.GetControllerConstant()));
        });
    }

    // What reading the constant takes from a fresh 16-byte aligned buffer.
    static uint32_t ExactSize(AnimatorController& controller)
    {
        const std::vector<uint8_t> bytes = ConstantBytes(controller);
        std::vector<uint8_t> buffer(1 << 16);
        // Rounds the start up to the next multiple of 16. An address ending in 8 skips (16 - 8) %
        // 16 = 8 bytes; one already aligned gives 16 % 16 = 0, which is why the outer remainder is
        // there. At most 15 bytes are skipped, so taking 16 off the capacity keeps the allocator
        // inside the buffer.
        uint8_t* start = buffer.data() + (16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16;
        palvic::memory::InPlaceAllocator measure(start, buffer.size() - 16);
        ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) {
            // The constant itself comes out of the measured buffer and the same allocator is
            // passed as user data for what the read allocates, so UsedBytes covers the object as
            // well as its arrays.
            palvic::ControllerConstant* constant = measure.Construct<palvic::ControllerConstant>(16);
            transfer.SetUserData(&measure);
            transfer.Transfer(*constant);
        });
        return static_cast<uint32_t>(measure.UsedBytes());
    }

    // Builds a controller from the shared scene. The constant is built with the controller's own
    // allocator, and it has to be set before ExactSize runs, because the size is measured by
    // serialising it.
    AnimatorController& NewController(const char* name, const std::vector<AnimationClip*>& clips, bool exactSize)
    {
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        controller.SetName(name);
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(m_Scene.Controller()));
        if (exactSize)
            controller.SetControllerSize(ExactSize(controller));
        // List order decides the clip positions: with {&a, &b}, A is position 0 and B is position
        // 1, which the override test relies on.
        for (AnimationClip* clip : clips)
            controller.GetClipList().PushBack(PPtr<AnimationClip>(clip));
        controller.GetStringTable()[m_Scene.speed] = "Speed";
        return controller;
    }

    // One scene supplies the clips' contents, the controller's spec and the expected layout, so
    // the ids used on all three sides agree.
    TwoClipScene m_Scene;
};

// Sends two clips, two controllers over them and an override controller through one file. The two
// controllers differ only in name and in whether a size was stored, so both must end up with the
// same constant and the same layout.
TEST_F(AnimatorControllerLoad, LoadedControllersBuildTheHandWorkedLayoutOverTheirLoadedClips)
{
    AnimationClip& a = Make<AnimationClip>(kMemAnimation);
    AnimationClip& b = Make<AnimationClip>(kMemAnimation);
    a.SetName("A");
    b.SetName("B");
    m_Scene.FillA(a);
    m_Scene.FillB(b);
    AnimatorController& exact = NewController("exact", {&a, &b}, true);
    AnimatorController& unsized = NewController("unsized", {&a, &b}, false);
    // Taken from the source before it is written. The unsized controller is built from the same
    // spec, so these bytes serve as the expectation for both.
    const std::vector<uint8_t> written = ConstantBytes(exact);
    AnimatorOverrideController& override = Make<AnimatorOverrideController>(kMemAnimation);
    override.GetBaseController() = &exact;
    AnimationClipOverride swap;
    swap.m_OriginalClip = &a;
    swap.m_OverrideClip = &b;
    override.GetOverrides().PushBack(swap);

    // The positions in this list are used below: 0 and 1 are the clips, 2 the sized controller, 3
    // the unsized one and 4 the override.
    const std::vector<Object*> loaded = WriteAndLoadAs<Object>({&a, &b, &exact, &unsized, &override}, true);
    ASSERT_EQ(loaded.size(), 5u);
    // Must stay ahead of the casts below, which dereference the pointers.
    for (size_t i = 0; i < loaded.size(); ++i)
        ASSERT_NE(loaded[i], nullptr) << i;
    AnimationClip& loadedA = dynamic_cast<AnimationClip&>(*loaded[0]);
    AnimationClip& loadedB = dynamic_cast<AnimationClip&>(*loaded[1]);
    // If the loader handed back the source objects, every later comparison would hold a controller
    // against itself and prove nothing.
    ASSERT_NE(&loadedA, &a) << "fresh objects";
    for (size_t i = 2; i < 4; ++i)
    {
        auto* controller = dynamic_cast<AnimatorController*>(loaded[i]);
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(controller->GetControllerConstant(), nullptr);
        EXPECT_EQ(ConstantBytes(*controller), written) << controller->GetName();
        EXPECT_EQ(controller->StringFromID(m_Scene.speed), "Speed");
        controller->AwakeAfterLoad(kAwakeIntegrated);
        // The layout is expected over the loaded clips, so a controller whose clip references
        // still led to the source clips would fail here.
        ExpectTwoClipLayout(*controller->GetAnimationSetBindings(), m_Scene, loadedA, loadedB);
        EXPECT_EQ(controller->GetClipLinks().Size(), 2u);
    }
    AnimatorController& loadedExact = dynamic_cast<AnimatorController&>(*loaded[2]);
    // A single block whose capacity equals the stored size shows that ExactSize measured what the
    // real load takes; a second block would mean the measure came out short.
    EXPECT_EQ(loadedExact.GetAllocator().BlockCount(), 1u) << "the stored size holds the whole constant";
    EXPECT_EQ(loadedExact.GetAllocator().BlockCapacity(0), loadedExact.GetControllerSize());
    // Zero stands for no stored size. It survives the round trip, and the loop above has already
    // shown that the layout is right without it.
    EXPECT_EQ(dynamic_cast<AnimatorController&>(*loaded[3]).GetControllerSize(), 0u);

    // The override, woken after its base, swaps A for B at position 0.
    auto& loadedOverride = dynamic_cast<AnimatorOverrideController&>(*loaded[4]);
    loadedOverride.AwakeAfterLoad(kAwakeIntegrated);
    EXPECT_TRUE(loadedOverride.IsRegisteredWithBase());
    // Compared by instance ID to show that the reference leads to the controller loaded beside the
    // override and not to the source one.
    EXPECT_EQ(loadedOverride.GetBaseController().GetInstanceID(), loadedExact.GetInstanceID());
    AnimationSetBindings* swapped = loadedOverride.GetAnimationSetBindings();
    ASSERT_NE(swapped, nullptr);
    // The base lists A and B, so with A replaced both positions play B. Bindings that only A
    // needed must disappear, which the float count below checks.
    EXPECT_EQ(swapped->animationSet->m_Clips[0].m_Clip, loadedB.GetRuntimeClip());
    EXPECT_EQ(swapped->floatBindingCount, 0u) << "B alone has no floats";
}

// Covers the empty end of the range: a controller that was never given a constant still loads with
// one that has no layers and no machines. Waking it must give bindings with a layer count of 0
// rather than none at all.
TEST_F(AnimatorControllerLoad, AFreshControllerWrittenAndReadHasNoLayers)
{
    AnimatorController& fresh = Make<AnimatorController>(kMemAnimation);
    fresh.SetName("fresh");
    const std::vector<AnimatorController*> loaded = WriteAndLoadAs<AnimatorController>({&fresh});
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_NE(loaded[0], nullptr);
    const palvic::ControllerConstant* constant = loaded[0]->GetControllerConstant();
    ASSERT_NE(constant, nullptr) << "an empty constant was stored";
    EXPECT_EQ(constant->m_LayerArray.Size(), 0u);
    EXPECT_EQ(constant->m_StateMachineArray.Size(), 0u);
    EXPECT_EQ(loaded[0]->GetControllerSize(), 0u);
    EXPECT_TRUE(loaded[0]->GetStringTable().empty());
    EXPECT_TRUE(loaded[0]->GetAnimationClips().Empty());
    loaded[0]->AwakeAfterLoad(kAwakeIntegrated);
    ASSERT_NE(loaded[0]->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(loaded[0]->GetAnimationSetBindings()->animationSet->m_LayerCount, 0u);
}

// A button's controller: four states and an any-state transition into each
// on the trigger of its name, half a source cycle long.
palvictest::ControllerSpec ButtonControllerSpec()
{
    palvictest::ControllerSpec spec;
    spec.layers.resize(1);
    spec.machines.resize(1);
    for (const char* name : {"Normal", "Highlighted", "Pressed", "Disabled"})
    {
        // One id does three jobs: it names the state, names the trigger parameter and is what the
        // transition's condition refers to. The test can therefore find both state and trigger
        // with Crc("Pressed").
        const uint32_t id = Crc(name);
        palvictest::StateSpec state;
        state.nameId = id;
        state.pathId = Crc((std::string("Base Layer.") + name).c_str());
        state.treeIndices = {-1};
        state.leafInfos.resize(1);
        spec.machines[0].states.push_back(state);
        palvictest::TransitionSpec transition;
        // Points at the state just added, so the push above has to come first. For "Pressed" the
        // list then holds three states and the destination is 3 - 1 = 2.
        transition.destination = static_cast<uint32_t>(spec.machines[0].states.size() - 1);
        transition.duration = 0.5F;
        transition.conditions = {{1, id}};
        spec.machines[0].anyStateTransitions.push_back(transition);
        spec.parameters.push_back({id, palvic::kTriggerType});
    }
    return spec;
}

// Drives the loaded button by hand, without an Animator, and follows one trigger from being raised
// to being consumed. The trigger must stay set while the transition runs and be cleared only in
// the update that completes it.
TEST_F(AnimatorControllerLoad, ALoadedButtonControllerReachesPressedAfterItsTransitionAndConsumesTheTrigger)
{
    AnimatorController& button = Make<AnimatorController>(kMemAnimation);
    button.SetName("button");
    palvictest::ControllerConstantBuilder builder(button.GetAllocator());
    button.SetControllerConstant(builder.Build(ButtonControllerSpec()));
    const std::vector<AnimatorController*> loaded = WriteAndLoadAs<AnimatorController>({&button});
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_NE(loaded[0], nullptr);
    ASSERT_NE(loaded[0], &button) << "a fresh object";
    loaded[0]->AwakeAfterLoad(kAwakeIntegrated);
    const palvic::ControllerConstant* constant = loaded[0]->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    ASSERT_NE(loaded[0]->GetAnimationSetBindings(), nullptr);
    const palvic::AnimationSet& clips = *loaded[0]->GetAnimationSetBindings()->animationSet;

    // Counts live blocks, so the check at the end can show that destroying the runtime returned
    // everything it took.
    palvictest::CountingAllocator heap;
    palvic::ValueArrayConstant noValues;
    palvic::ControllerRuntime* runtime =
        palvic::CreateControllerRuntime(nullptr, *constant, clips, noValues, true, heap);
    ASSERT_NE(runtime, nullptr);
    palvic::ControllerMemory& memory = palvic::GetControllerMemory(*runtime);
    const palvic::StateMachineConstant& machine = *constant->m_StateMachineArray[0];
    const palvic::StateMachineMemory& state = *memory.m_StateMachineMemory[0];
    const int32_t pressed = palvic::FindStateIndex(machine, Crc("Pressed"));
    // Follows from the order of the names in the spec: Normal 0, Highlighted 1, Pressed 2.
    ASSERT_EQ(pressed, 2);
    const int32_t parameter = palvic::FindValueIndex(constant->m_Values.Get(), Crc("Pressed"));
    ASSERT_GE(parameter, 0);
    // Two steps are needed: FindValueIndex gives the parameter's position in the value list, and
    // m_Index of that entry gives its slot in the bool array, where triggers are kept too. The
    // reset flags are indexed by the same slot.
    const uint32_t slot = constant->m_Values->m_ValueArray[static_cast<uint32_t>(parameter)].m_Index;
    // A reference into the runtime's memory, so the test can raise the trigger here and later see
    // the state machine clear it. Like memory and state, it must not be used once the runtime is
    // destroyed.
    bool& trigger = memory.m_Values->m_BoolValues[slot];
    const bool* resetFlags = runtime->m_Workspace->m_ControllerWorkspace->m_TriggerResetFlags;

    // An update with no trigger raised, to show that none of the any-state transitions fires by
    // itself.
    palvic::EvaluateControllerStateMachines(*runtime, 0.25F);
    EXPECT_EQ(state.m_CurrentStateIndex, 0u) << "starts in Normal";
    EXPECT_FALSE(state.m_InTransition);
    trigger = true;
    // Fires, then two quarter seconds of the one-second source cycle.
    const float blends[] = {0, 0.5F, 1};
    for (int update = 0; update < 3; ++update)
    {
        palvic::EvaluateControllerStateMachines(*runtime, 0.25F);
        const palvic::StateMachineOutput& output =
            *runtime->m_Workspace->m_ControllerWorkspace->m_StateMachineOutputArray[0];
        EXPECT_FLOAT_EQ(output.m_BlendFactor, blends[update]) << update;
        // The transition lasts 0.5 of a one-second cycle and each update adds 0.25 s, so the blend
        // grows by 0.25 / 0.5 = 0.5 after the update that fires it: 0, 0.5, 1. Until it reaches 1
        // the current state is still the source, index 0.
        const bool completes = update == 2;
        EXPECT_EQ(state.m_CurrentStateIndex, completes ? 2u : 0u) << update;
        EXPECT_EQ(state.m_InTransition, !completes) << update;
        EXPECT_EQ(resetFlags[slot], completes) << "marked in the completing update only: " << update;
        EXPECT_EQ(trigger, !completes) << update;
    }
    // One more update with the trigger consumed: the any-state transition into Pressed must not
    // start again, and the reset flag must not carry over from the update before.
    palvic::EvaluateControllerStateMachines(*runtime, 0.25F);
    EXPECT_EQ(state.m_CurrentStateIndex, 2u) << "stays in Pressed";
    EXPECT_FALSE(state.m_InTransition);
    EXPECT_FALSE(resetFlags[slot]);
    palvic::DestroyControllerRuntime(runtime, heap);
    EXPECT_EQ(heap.Live(), 0u);
}

// One layer playing one state whose blend tree is `root` over a single clip
// leaf (node 1), driven by float parameters 7 and 8.
palvictest::ControllerSpec OneBlendNodeControllerSpec(const palvictest::BlendNodeSpec& root)
{
    palvictest::ControllerSpec spec;
    spec.layers.resize(1);
    spec.machines.resize(1);
    // The tree's nodes are listed as root then leaf, which makes the leaf index 1. The children of
    // the root refer to it by that number.
    spec.machines[0].states = {palvictest::StatePlayingSpec(1, {{root, palvictest::ClipLeafSpec(10)}})};
    spec.parameters = {{7, palvic::kFloatType, false, 0, 0.5F}, {8, palvic::kFloatType, false, 0, 0.25F}};
    return spec;
}

// A blend node with `count` children, all of them the leaf after it.
palvictest::BlendNodeSpec NodeOverOneLeafSpec(uint32_t blendType, uint32_t count)
{
    palvictest::BlendNodeSpec node;
    node.blendType = blendType;
    node.eventId = 7;
    node.eventYId = 8;
    // Repeating one child index lets a test ask for a huge child count while the tree keeps two
    // nodes and the controller needs a single clip.
    node.children.assign(count, 1);
    return node;
}

// Hands out blocks up to 64 MB and refuses larger ones, noting the largest
// asked for: a count that would size gigabytes shows without taking them.
class AnimatorControllerLoadCappedHeap : public palvic::memory::Allocator
{
public:
    static constexpr size_t kCap = size_t(64) << 20;
    void* Allocate(size_t size, size_t alignment) override
    {
        // Noted before the cap is tested, so a refused request still shows in Largest. The value
        // only grows, and so covers everything asked of this heap since it was made.
        m_Largest = std::max(m_Largest, size);
        return size <= kCap ? m_Counted.Allocate(size, alignment) : nullptr;
    }
    void Deallocate(void* block) override { m_Counted.Deallocate(block); }
    size_t Largest() const { return m_Largest; }
    size_t Live() const { return m_Counted.Live(); }

private:
    palvictest::CountingAllocator m_Counted;
    size_t m_Largest = 0;
};

// Splits the work in two: WrittenAndLoaded brings the controllers through the file and RuntimeOf
// then tries to build a runtime from one. This lets a test tell data that fails to load from data
// that loads and is refused when it is bound.
class AnimatorControllerLoadOfOutsizedData : public AnimatorControllerLoad
{
protected:
    // The controllers of `specs` beside one clip, written into one file,
    // read through the PersistentManager and woken; null where one did not load.
    std::vector<AnimatorController*> WrittenAndLoaded(const std::vector<palvictest::ControllerSpec>& specs)
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        clip.SetName("Clip");
        std::vector<Object*> written = {&clip};
        for (const palvictest::ControllerSpec& spec : specs)
        {
            AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
            controller.SetName("outsized");
            palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
            controller.SetControllerConstant(builder.Build(spec));
            controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
            written.push_back(&controller);
        }
        const std::vector<Object*> loaded = WriteAndLoadAs<Object>(written, true);
        std::vector<AnimatorController*> controllers;
        // Starts at 1 because the clip was written first. A controller that is not ready is pushed
        // as null and not skipped, so result i still belongs to spec i.
        for (size_t i = 1; i < loaded.size(); ++i)
        {
            auto* controller = dynamic_cast<AnimatorController*>(loaded[i]);
            if (controller != nullptr && controller->GetControllerConstant() != nullptr)
                controller->AwakeAfterLoad(kAwakeIntegrated);
            // Bindings are asked for only now because waking is what builds them. RuntimeOf
            // dereferences the constant and the bindings unchecked and relies on both having been
            // found here.
            const bool ready = controller != nullptr && controller->GetControllerConstant() != nullptr &&
                               controller->GetAnimationSetBindings() != nullptr;
            controllers.push_back(ready ? controller : nullptr);
        }
        return controllers;
    }

    // The runtime an Animator would build from `controller`.
    palvic::ControllerRuntime* RuntimeOf(AnimatorController& controller)
    {
        // Gives null when the data is refused. A runtime that is returned must go back through
        // DestroyControllerRuntime with the same m_Heap, or the live count will not return to 0.
        return palvic::CreateControllerRuntime(nullptr, *controller.GetControllerConstant(),
                                               *controller.GetAnimationSetBindings()->animationSet, m_NoValues, true,
                                               m_Heap);
    }

    AnimatorControllerLoadCappedHeap m_Heap;
    palvic::ValueArrayConstant m_NoValues;
};

// The motion set count of a state machine is a bare number in the file; it
// sizes the auto weights, clip lists and blend tree blocks of every Animator
// that binds the machine.
TEST_F(AnimatorControllerLoadOfOutsizedData, MotionSetCountsPastTheStatesAndLayersAreRefusedBeforeAnythingIsSized)
{
    struct Case
    {
        const char* label;
        uint32_t motionSetCount;
        bool syncedLayer;
        bool refused;
    };
    // The limit depends on what can be played, not on a fixed number. A count of 2 passes when a
    // second layer uses motion set 1, since 1 + 1 = 2, and the same 2 is refused when the only
    // layer and state reach no further than set 0. Zero passes as well.
    const Case cases[] = {
        {"a synced layer's", 2, true, false},
        {"none", 0, false, false},
        {"a billion", 1u << 30, false, true},
        {"all bits", 0xFFFFFFFFu, false, true},
        {"one no layer or state has", 2, false, true},
    };
    std::vector<palvictest::ControllerSpec> specs;
    for (const Case& c : cases)
    {
        palvictest::StateSpec idle;
        idle.nameId = 1;
        idle.treeIndices = {-1};
        idle.leafInfos.resize(1);
        palvictest::ControllerSpec spec;
        spec.layers.resize(c.syncedLayer ? 2 : 1);
        if (c.syncedLayer)
            spec.layers[1].motionSetIndex = 1;
        spec.machines.resize(1);
        spec.machines[0].states = {idle};
        spec.machines[0].motionSetCount = c.motionSetCount;
        specs.push_back(spec);
    }
    const std::vector<AnimatorController*> controllers = WrittenAndLoaded(specs);
    ASSERT_EQ(controllers.size(), specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
    {
        const Case& c = cases[i];
        // Also holds for the refused cases: such a controller loads and wakes normally, and the
        // refusal is expected only when a runtime is built.
        ASSERT_NE(controllers[i], nullptr) << c.label;
        // Opened per case and after loading, so the entry counts below concern this one runtime.
        TestSupport::LogCapture log;
        palvic::ControllerRuntime* runtime = RuntimeOf(*controllers[i]);
        if (!c.refused)
        {
            ASSERT_NE(runtime, nullptr) << c.label;
            EXPECT_TRUE(log.Entries().empty()) << c.label;
            // An accepted count is also run for a frame, so the blocks sized from it are put to
            // use and not merely allocated.
            palvic::EvaluateControllerStateMachines(*runtime, 0.1F);
            palvic::DestroyControllerRuntime(runtime, m_Heap);
            continue;
        }
        EXPECT_EQ(runtime, nullptr) << c.label;
        // Null when the refusal worked, so this relies on null being accepted. If a runtime was
        // built after all, the failed expectation above does not stop the test, and freeing it
        // keeps the later live count meaningful.
        palvic::DestroyControllerRuntime(runtime, m_Heap);
        // Even one byte per motion set would take 1 GB for a count of 2^30, so a largest request
        // below 1 MB shows that the count was checked before it was used.
        EXPECT_LT(m_Heap.Largest(), size_t(1) << 20) << c.label << ": nothing was sized by the count";
        ASSERT_EQ(log.Entries().size(), 1u) << c.label;
        EXPECT_NE(log.Entries()[0].message.find("more motion sets than its states and the layers can play"),
                  std::string::npos)
            << log.Entries()[0].message;
    }
    EXPECT_EQ(m_Heap.Live(), 0u);
}

// With 65536 children the child count squared is 2^32: in 32 bits the pair
// tables' expected size would be 0, and empty tables would pass for them.
TEST_F(AnimatorControllerLoadOfOutsizedData, FreeformNodesWhosePairTablesMissAreRefusedWhateverTheirChildCount)
{
    constexpr uint32_t kChildren = 65536;
    const uint32_t blendTypes[] = {2, 3};
    std::vector<palvictest::ControllerSpec> specs;
    for (uint32_t blendType : blendTypes)
    {
        palvictest::BlendNodeSpec root = NodeOverOneLeafSpec(blendType, kChildren);
        // Leaves only the two-dimensional data. Positions and neighbour lists get one entry per
        // child, and type 2 also gets its magnitudes, so the pair tables are what the refusal has
        // to notice.
        root.withBlend1d = false;
        for (uint32_t i = 0; i < kChildren; ++i)
            root.positions.push_back(Vector2f(1, static_cast<float>(i)));
        if (blendType == 2)
            root.magnitudes.assign(kChildren, 1);
        root.neighbors.resize(kChildren);
        // Gives the data one actual pair, child 0 with child 1; the other neighbour lists stay
        // empty.
        root.neighbors[0] = {1};
        specs.push_back(OneBlendNodeControllerSpec(root));
    }
    const std::vector<AnimatorController*> controllers = WrittenAndLoaded(specs);
    ASSERT_EQ(controllers.size(), specs.size());
    for (size_t c = 0; c < controllers.size(); ++c)
    {
        const uint32_t blendType = blendTypes[c];
        ASSERT_NE(controllers[c], nullptr) << blendType;
        TestSupport::LogCapture log;
        palvic::ControllerRuntime* runtime = RuntimeOf(*controllers[c]);
        // No runtime is expected. One that was built regardless is run and freed before the
        // checks, so that the live count for this blend type is still 0.
        if (runtime != nullptr)
        {
            // What a frame would do with the controller: weigh the children.
            palvic::EvaluateControllerStateMachines(*runtime, 0.1F);
            palvic::DestroyControllerRuntime(runtime, m_Heap);
        }
        EXPECT_EQ(runtime, nullptr) << blendType;
        ASSERT_EQ(log.Entries().size(), 1u) << blendType;
        EXPECT_NE(log.Entries()[0].message.find("a freeform blend node's tables are not sized for its children"),
                  std::string::npos)
            << log.Entries()[0].message;
        EXPECT_EQ(m_Heap.Live(), 0u) << blendType;
    }
}

// Children of one threshold share one child's weight; finding the run of
// each child anew would take the square of the run's length every frame.
TEST_F(AnimatorControllerLoadOfOutsizedData, AOneDimensionalNodeWithAHugeRunOfEqualThresholdsIsWeighedInOneFrame)
{
    // With one run of 200000 children, a search per child would take 200000 x 200000 = 4 x 10^10
    // steps in a frame, against 200000 when the run is found once. No time is measured; the
    // difference would show as a test that hardly ends.
    constexpr uint32_t kChildren = 200000;
    palvictest::BlendNodeSpec root = NodeOverOneLeafSpec(0, kChildren);
    root.withBlend2d = false;
    root.thresholds.assign(kChildren, 0);
    const std::vector<AnimatorController*> controllers = WrittenAndLoaded({OneBlendNodeControllerSpec(root)});
    ASSERT_EQ(controllers.size(), 1u);
    ASSERT_NE(controllers[0], nullptr);
    palvic::ControllerRuntime* runtime = RuntimeOf(*controllers[0]);
    ASSERT_NE(runtime, nullptr);
    palvic::EvaluateControllerStateMachines(*runtime, 0.1F);
    const palvic::StateMachineOutput& output =
        *runtime->m_Workspace->m_ControllerWorkspace->m_StateMachineOutputArray[0];
    const palvic::MotionSetClipList& list = output.m_CurrentStateOutput.m_MotionSetClipArray[0];
    // All the children are the same leaf, so the list holds one clip and not 200000 entries.
    ASSERT_EQ(list.m_Count, 1u);
    // Each child's share is 1 / 200000 = 0.000005. The shares are not added up for a leaf reached
    // many times, so the expected weight is that one share and not 1.
    EXPECT_FLOAT_EQ(list.m_WeightArray[0], 1.0F / kChildren) << "the leaf gets its last child's share";
    palvic::DestroyControllerRuntime(runtime, m_Heap);
    EXPECT_EQ(m_Heap.Live(), 0u);
}
} // namespace
