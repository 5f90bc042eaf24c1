// Edge widths that a skin file or a script gives as any int: their sums, as
// the offset's script calls and a style's measuring calls take them, hold
// beyond an int instead of overflowing it.
#include <gtest/gtest.h>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptFixture.h"

namespace
{
using GUIScriptTest::ScriptNativeRecord;

// Runs pairs of edge widths, some at the ends of the int range, through the two consumers of their
// sum. Script setters write the edges into a RectOffset record; one test reads the sums back
// through the script getters, which answer an int held at the limits. The other assigns the same
// offset to a style as padding and expects the measuring calls to return the whole sum as a float.
// Both walk one table, and the fixture starts and stops the script side around each test.
constexpr int32_t kEdgeSumIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kEdgeSumIntMin = std::numeric_limits<int32_t>::min();

// Only the getters are held to scriptSum; the measuring test works out its own float from first
// and second.
struct EdgeSumCase
{
    int32_t first;
    int32_t second;
    int32_t scriptSum;
};

// The last three pairs leave the int range: 2147483647 + 1 is 2147483648, so the getters must
// answer 2147483647, where a wrapped sum would be -2147483648.
const EdgeSumCase kEdgeSumCases[] = {
    {1, 2, 3},
    {-4, 9, 5},
    {kEdgeSumIntMax, 1, kEdgeSumIntMax},
    {kEdgeSumIntMax, kEdgeSumIntMax, kEdgeSumIntMax},
    {kEdgeSumIntMin, -1, kEdgeSumIntMin},
};

class GUIStyleEdgeSumTest : public GUIScriptTest::GUIScriptFixture
{
protected:
    void SetUp() override
    {
        StartGUIRecordScripts();
        if (HasFatalFailure())
            return;
    }
    void TearDown() override
    {
        // Done here rather than at the end of each test, so that it also happens when a test stops
        // early.
        FreePins();
        StopGUIRecordScripts();
    }
    void CleanupRecord(const char* className, ScriptNativeRecord* object)
    {
        // The joined name is a temporary that lives to the end of this statement, so lookup and
        // call have to stay in one expression.
        DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr)>((std::string("OrvelEngine.") + className + "::Cleanup").c_str())(object);
    }
    void SetEdges(ScriptNativeRecord* offset, int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        auto* set = DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, int32_t)>;
        set("OrvelEngine.RectOffset::set_left")(offset, left);
        set("OrvelEngine.RectOffset::set_right")(offset, right);
        set("OrvelEngine.RectOffset::set_top")(offset, top);
        set("OrvelEngine.RectOffset::set_bottom")(offset, bottom);
    }
};

TEST_F(GUIStyleEdgeSumTest, HorizontalAndVerticalAnswerTheNearestIntToTheSum)
{
    ScriptNativeRecord* offset = NewRecordObject("RectOffset");
    auto* get = DurnexTest::ScriptCallEntry<int32_t(ScriptingObjectPtr)>;
    for (const EdgeSumCase& sum : kEdgeSumCases)
    {
        // Left and right get first and second, top and bottom the same two swapped: both axes have
        // one sum, with the operands in either order.
        SetEdges(offset, sum.first, sum.second, sum.second, sum.first);
        EXPECT_EQ(get("OrvelEngine.RectOffset::get_horizontal")(offset), sum.scriptSum) << sum.first << " + " << sum.second;
        EXPECT_EQ(get("OrvelEngine.RectOffset::get_vertical")(offset), sum.scriptSum) << sum.second << " + " << sum.first;
    }
    CleanupRecord("RectOffset", offset);
}

// The measures of empty content are the padding alone: the sum of two edges
// as a float, never a wrapped int.
TEST_F(GUIStyleEdgeSumTest, MeasuresOfAStyleGrowByTheWholePaddingSum)
{
    ScriptNativeRecord* styleObject = NewRecordObject("GUIStyle");
    ScriptNativeRecord* padding = NewRecordObject("RectOffset");
    auto* style = static_cast<GUIStyle*>(styleObject->m_Ptr);
    // Image only and wrapped: no text layout is asked for.
    style->m_ImagePosition = GUIStyle::kImageOnly;
    DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, bool)>("OrvelEngine.GUIStyle::set_wordWrap")(styleObject, true);
    ScriptingObjectPtr content = NewContent("", "");
    auto* assign = DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, int32_t, void*)>("OrvelEngine.GUIStyle::AssignRectOffset");
    auto* calcSize = DurnexTest::ScriptCallEntry<void(void*, ScriptingObjectPtr, Vector2f*)>("OrvelEngine.GUIStyle::Internal_CalcSize");
    auto* calcHeight = DurnexTest::ScriptCallEntry<float(void*, ScriptingObjectPtr, float)>("OrvelEngine.GUIStyle::Internal_CalcHeight");
    auto* calcMinMax = DurnexTest::ScriptCallEntry<void(void*, ScriptingObjectPtr, float*, float*)>(
        "OrvelEngine.GUIStyle::Internal_CalcMinMaxWidth");
    // Index 2 of a style's offsets is its padding, the index GetRectOffsetPtr takes too.
    constexpr int32_t kPaddingSlot = 2;
    for (const EdgeSumCase& sum : kEdgeSumCases)
    {
        SetEdges(padding, sum.first, sum.second, sum.second, sum.first);
        // The style has a padding record of its own, so new edges reach it only by assigning again
        // in every round.
        assign(styleObject, kPaddingSlot, padding->m_Ptr);
        // A double holds the sum of any two ints exactly, so rounding happens once, at the float:
        // 4294967294 becomes 4294967296.
        const float expected = static_cast<float>(static_cast<double>(sum.first) + static_cast<double>(sum.second));
        // No case expects -1, so a call that leaves its result unwritten fails.
        Vector2f size(-1, -1);
        calcSize(style, content, &size);
        EXPECT_EQ(size, Vector2f(expected, expected)) << sum.first << " + " << sum.second;
        EXPECT_EQ(calcHeight(style, content, 100), expected) << sum.first << " + " << sum.second;
        float low = -1, high = -1;
        calcMinMax(style, content, &low, &high);
        EXPECT_EQ(low, expected) << sum.first << " + " << sum.second;
        EXPECT_EQ(high, expected) << sum.first << " + " << sum.second;
    }
    CleanupRecord("RectOffset", padding);
    CleanupRecord("GUIStyle", styleObject);
}
} // namespace
