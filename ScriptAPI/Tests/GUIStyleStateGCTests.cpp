// Style states under the real collector: a state taken from a style holds
// the style, so the style's record lives as long as the state does, after
// every other reference to the style is gone; styles nobody holds go, and
// their finalizers free their records. States and offsets a script makes
// keep their records in collector memory that goes with them: no finalizer.
#include <gtest/gtest.h>
#include <optional>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "ScriptAPI/GUIStyle.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"

namespace GUIStyleStateGCTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr const char* kStyleImage = "StyleStateScripts.dll";
// Styles 0 to 39 are dropped and 40 to 44 leave a handle on their state, 45 in all. The two
// constants also set the bounds and the expected colours in the test at the end.
constexpr int kDroppedStyles = 40;
constexpr int kHeldStates = 5;

// A style that counts its finalizations.
class CountedStyle : public E::GUIStyle
{
public:
    // The count is a function static, so it outlives a single test; the test that reads it sets it
    // back to 0 before making styles.
    static int& Finalized()
    {
        static int s_Finalized = 0;
        return s_Finalized;
    }
    // The base call must stay: it is the style's own cleanup, and counting alone would leave that
    // undone.
    void Finalize() override
    {
        ++Finalized();
        E::GUIStyle::Finalize();
    }
};

void RegisterStyleStateScripts(Durnex::Image* image)
{
    Durnex::OpenImage("OrvelEngine.dll");
    // The class has to be registered with its parent before a script object of it can be made; it
    // adds no fields, so the base constructor serves it.
    Durnex::ClassBuilder<CountedStyle>(image, "", "CountedStyle").Parent<E::GUIStyle>().Constructor<&E::GUIStyle::ctor>().Build();
}

namespace
{
class GUIStyleStateCollectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Log.emplace();
        // A failed start ends SetUp here, so no manager is installed on an engine that isn't
        // running.
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kStyleImage, &RegisterStyleStateScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kStyleImage);
    }
    void TearDown() override
    {
        m_Log.reset();
        EngineScriptStartup::StopEngine(m_Manager);
    }
    DurnexManager* m_Manager = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
};

__attribute__((noinline)) void ScrubStyleStack()
{
    // Volatile keeps the compiler from dropping writes to an array nobody reads, and noinline
    // gives the array a frame of its own over stack that finished calls have used.
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof(area); i += 64)
        area[i] = 0;
}

// Styles of which only the last few leave their normal state held.
__attribute__((noinline)) std::vector<Durnex::GCHandle> MakeStyles()
{
    std::vector<Durnex::GCHandle> held;
    for (int i = 0; i < kDroppedStyles + kHeldStates; ++i)
    {
        Ref<CountedStyle> style = Durnex::New<CountedStyle>();
        Ref<E::GUIStyleState> normal = style->get_normal();
        // The blue channel carries the style's index, so a state can be matched to its style
        // later: style 42 gets 0.42.
        normal->set_textColor(E::Color{0.0F, 0.0F, static_cast<float>(i) / 100.0F, 1.0F});
        // The handle is on the state and not on the style, so once this function returns the style
        // can be reached just through the state.
        if (i >= kDroppedStyles)
            held.push_back(Durnex::NewHandle(normal.Get()));
    }
    return held;
}
constexpr int kDroppedOffsets = 5000;
constexpr int kKeptOffsets = 64;

// Kept out of line so that its references live in a frame that is gone when it returns, and don't
// keep the last objects alive in the caller.
__attribute__((noinline)) void MakeAndDropOffsetsAndStates(int count, int32_t base)
{
    for (int i = 0; i < count; ++i)
    {
        [[maybe_unused]] Ref<E::RectOffset> offset = Durnex::New<E::RectOffset>(base, base, -base, -base);
        Ref<E::GUIStyleState> state = Durnex::New<E::GUIStyleState>();
        state->set_textColor(E::Color{0.25F, 0.25F, 0.25F, 1.0F});
    }
}

// Offsets only the array holds, each with values of its own.
__attribute__((noinline)) Durnex::GCHandle MakeKeptOffsets()
{
    // One handle on the array is the root for all 64 offsets; the collector has to follow the
    // array's elements to find them.
    Ref<Durnex::Array<Ref<E::RectOffset>>> kept = Durnex::Array<Ref<E::RectOffset>>::New(kKeptOffsets);
    for (int32_t i = 0; i < kKeptOffsets; ++i)
        (*kept)[i] = Durnex::New<E::RectOffset>(i, 2 * i, 3 * i, 4 * i);
    return Durnex::NewHandle(kept.Get());
}
} // namespace

TEST_F(GUIStyleStateCollectorTest, OffsetsAndStatesAScriptMakesNeedNoFinalizerAndKeepTheirValues)
{
    // Counted before anything is made and again before any collection: 5000 offsets and 5000
    // states must leave the number as it was, so a single registered finalizer would show.
    const int64_t before = Durnex::FinalizableObjectCount();
    ASSERT_EQ(DurnexTest::RaisedBy([] { MakeAndDropOffsetsAndStates(kDroppedOffsets, 7); }), nullptr);
    EXPECT_EQ(Durnex::FinalizableObjectCount(), before);

    Durnex::GCHandle kept = 0;
    ASSERT_EQ(DurnexTest::RaisedBy([&] { kept = MakeKeptOffsets(); }), nullptr);
    for (int round = 0; round < 3; ++round)
    {
        ScrubStyleStack();
        Durnex::CollectGarbage();
        // Offsets of other values take whatever memory dropped ones left.
        ASSERT_EQ(DurnexTest::RaisedBy([] { MakeAndDropOffsetsAndStates(kDroppedOffsets, -9); }), nullptr);
    }
    // The last round ends with fresh garbage, so one more collection runs before the kept values
    // are read.
    Durnex::CollectGarbage();
    Durnex::RunPendingFinalizers();
    EXPECT_EQ(Durnex::FinalizableObjectCount(), before);
    auto* offsets = static_cast<Durnex::Array<Ref<E::RectOffset>>*>(Durnex::HandleTarget(kept));
    ASSERT_NE(offsets, nullptr);
    ASSERT_EQ(DurnexTest::RaisedBy([&] {
                  for (int32_t i = 0; i < kKeptOffsets; ++i)
                  {
                      E::RectOffset* offset = (*offsets)[i].Get();
                      ASSERT_NE(offset, nullptr);
                      // The record must be collector-owned data, not a separate allocation that
                      // something would have to free. Offset 3 must still read 3, 6, 9, 12; one
                      // overwritten by a dropped offset would read -9, -9, 9, 9.
                      EXPECT_TRUE(Durnex::IsOwnedData(offset->m_Ptr)) << i;
                      EXPECT_EQ(offset->get_left(), i);
                      EXPECT_EQ(offset->get_right(), 2 * i);
                      EXPECT_EQ(offset->get_top(), 3 * i);
                      EXPECT_EQ(offset->get_bottom(), 4 * i);
                  }
              }),
              nullptr);
    Durnex::FreeHandle(kept);
}

TEST_F(GUIStyleStateCollectorTest, AStateTakenFromAStyleKeepsItWorkingAfterTheStylesOtherReferencesAreGone)
{
    CountedStyle::Finalized() = 0;
    std::vector<Durnex::GCHandle> held;
    ASSERT_EQ(DurnexTest::RaisedBy([&] { held = MakeStyles(); }), nullptr);
    ScrubStyleStack();
    Durnex::CollectGarbage();
    Durnex::CollectGarbage();
    Durnex::RunPendingFinalizers();
    // The collector scans conservatively: nearly all dropped styles go, none held.
    EXPECT_GE(CountedStyle::Finalized(), kDroppedStyles - kDroppedStyles / 4);
    // The lower bound is 40 - 40 / 4 = 30, which allows for stale stack values that look like
    // references. The upper bound is exact: a 41st finalization would mean a held style was lost.
    EXPECT_LE(CountedStyle::Finalized(), kDroppedStyles);
    for (size_t i = 0; i < held.size(); ++i)
    {
        auto* state = static_cast<E::GUIStyleState*>(Durnex::HandleTarget(held[i]));
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->m_SourceStyle.Get(), nullptr) << "the state holds its style";
        const ::GUIStyle& record = *static_cast<const ::GUIStyle*>(state->m_SourceStyle->m_Ptr);
        EXPECT_EQ(state->m_Ptr, &record.m_States[0]) << "the state still points into its style's record";
        // Handle i belongs to style 40 + i, so the third handle expects 0.42. The colour was set
        // before the collections, so the record has come through them unchanged.
        EXPECT_FLOAT_EQ(record.m_States[0].m_TextColor.b, static_cast<float>(kDroppedStyles + static_cast<int>(i)) / 100.0F);
        // Writing through the state and reading the style's record shows that both are the same
        // memory and not a copy.
        ASSERT_EQ(DurnexTest::RaisedBy([&] { state->set_textColor(E::Color{1.0F, 0.5F, 0.0F, 1.0F}); }), nullptr);
        EXPECT_EQ(record.m_States[0].m_TextColor, ColorRGBA(1.0F, 0.5F, 0.0F, 1.0F));
        Durnex::FreeHandle(held[i]);
    }
}
} // namespace GUIStyleStateGCTests
