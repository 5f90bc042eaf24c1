// The shape of a controller's blend trees as the controller runtime checks
// it when an Animator binds the controller: trees whose nodes do not all
// hang below the root are refused with a logged error.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
constexpr uint32_t kTreeShapeBlendParameter = 61;
constexpr uint32_t kTreeShapeClipCount = 4;

// One layer playing one state whose tree is given; a float parameter at 0.5
// drives the tree's blend nodes.
class PalvicBlendTreeShape : public ::testing::Test
{
protected:
    ~PalvicBlendTreeShape() override { Release(); }

    void Release()
    {
        palvic::DestroyControllerRuntime(m_Runtime, m_Heap);
        palvic::DestroyAnimationSet(m_Set, m_Allocator);
        m_Runtime = nullptr;
        m_Set = nullptr;
        EXPECT_EQ(m_Heap.Live(), 0u) << "the runtime gives back every block";
    }

    palvic::ControllerRuntime* Bind(const palvictest::BlendTreeSpec& tree)
    {
        palvictest::StateMachineSpec machine;
        machine.states = {palvictest::StatePlayingSpec(1, {tree})};
        palvictest::ControllerSpec spec;
        spec.layers.resize(1);
        spec.machines = {machine};
        spec.parameters = {{kTreeShapeBlendParameter, palvic::kFloatType, false, 0, 0.5F}};
        palvictest::ControllerConstantBuilder builder(m_Allocator);
        palvic::ControllerConstant* controller = builder.Build(spec);
        m_Set = palvic::CreateAnimationSet(*controller, kTreeShapeClipCount, m_Allocator);
        m_Clips.assign(kTreeShapeClipCount, palvic::ClipMuscleConstant());
        for (uint32_t i = 0; i < kTreeShapeClipCount; ++i)
        {
            m_Clips[i].m_StopTime = 2;
            m_Set->m_Clips[i].m_Clip = &m_Clips[i];
        }
        palvic::ValueArrayConstant* bound = palvic::CreateValueArrayConstant(palvic::kFloatType, 1, m_Allocator);
        m_Runtime = palvic::CreateControllerRuntime(nullptr, *controller, *m_Set, *bound, true, m_Heap);
        return m_Runtime;
    }

    palvic::memory::ChainedAllocator m_Allocator{1 << 16};
    palvictest::CountingAllocator m_Heap;
    palvic::AnimationSet* m_Set = nullptr;
    std::vector<palvic::ClipMuscleConstant> m_Clips;
    palvic::ControllerRuntime* m_Runtime = nullptr;
};

// A 1D root over leaves 1 and 2 (clips 10 and 11).
palvictest::BlendTreeSpec TreeShapeBlendOfTwo()
{
    return palvictest::BlendOverClipsSpec(0, {10, 11}, kTreeShapeBlendParameter);
}

// A node no blend node lists would take the weight the shared workspace
// holds from another tree; a leaf's children are never weighed either.
TEST_F(PalvicBlendTreeShape, NodesOutsideTheTreeBelowTheRootAreRefusedWithALoggedError)
{
    struct Case
    {
        const char* label;
        std::function<void(palvictest::BlendTreeSpec&)> damage;
    };
    const std::vector<Case> cases = {
        {"leaf listed by no node", [](palvictest::BlendTreeSpec& t) { t.push_back(palvictest::ClipLeafSpec(12)); }},
        {"leaf listed only by a leaf",
         [](palvictest::BlendTreeSpec& t) {
             t[1].children = {3};
             t.push_back(palvictest::ClipLeafSpec(12));
         }},
        {"inner node listed by no node",
         [](palvictest::BlendTreeSpec& t) {
             palvictest::BlendTreeSpec inner = TreeShapeBlendOfTwo();
             inner[0].children = {4};
             inner[0].thresholds = {0};
             t.push_back(inner[0]);
             t.push_back(palvictest::ClipLeafSpec(12));
         }},
    };
    // A node two blend nodes list, and a leaf as the whole tree, hang below
    // the root all the same.
    palvictest::BlendTreeSpec shared = TreeShapeBlendOfTwo();
    shared[1] = shared[0];
    shared[1].children = {2, 3};
    shared.push_back(palvictest::ClipLeafSpec(12));
    for (const palvictest::BlendTreeSpec& tree : {shared, palvictest::BlendTreeSpec{palvictest::ClipLeafSpec(10)}})
    {
        TestSupport::LogCapture log;
        EXPECT_NE(Bind(tree), nullptr);
        EXPECT_TRUE(log.Entries().empty());
        Release();
    }
    for (const Case& c : cases)
    {
        ASSERT_NE(Bind(TreeShapeBlendOfTwo()), nullptr) << "undamaged: " << c.label;
        Release();
        palvictest::BlendTreeSpec tree = TreeShapeBlendOfTwo();
        c.damage(tree);
        TestSupport::LogCapture log;
        EXPECT_EQ(Bind(tree), nullptr) << c.label;
        ASSERT_EQ(log.Entries().size(), 1u) << c.label;
        EXPECT_NE(log.Entries()[0].message.find("cannot be played: a blend tree node is no child of any blend node"),
                  std::string::npos)
            << log.Entries()[0].message;
        Release();
    }
}
} // namespace
