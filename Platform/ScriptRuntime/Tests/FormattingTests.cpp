// The class library's number and composite formatting, and its float equality.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Platform/ScriptRuntime/ScriptDateTime.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// Pins the exact texts of number and composite formatting, along with float equality, exception
// messages and date arithmetic, by calling the runtime's functions directly. Expected results
// stand beside their inputs. Where a call must fail, RaisedClassName usually turns the thrown
// wrapper into a class name that an ordinary string comparison can check. The fixture adds only a
// suite name to RuntimeTest, and the cases pass no state to one another.
class FormattingTest : public RuntimeTest
{
};

// Gives the namespace and class of the script exception that the call throws, so one comparison
// checks both that it failed and how. A call that returns normally gives a text that equals no
// class name. Only the wrapper is caught; other C++ exceptions go on to the test framework.
template<class F>
std::string RaisedClassName(F&& call)
{
    try
    {
        call();
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        Class* klass = ObjectClass(wrapper.Exception());
        return std::string(ClassNamespace(klass)) + "." + ClassName(klass);
    }
    return "(nothing raised)";
}
} // namespace

TEST_F(FormattingTest, FloatsUnderStandardAndCustomFormats)
{
    // A null format and an empty one both select the general form. The 2.675F row depends on
    // rounding decimal digits: the nearest float is about 2.67499995, which would round to 2.67,
    // but its 7-digit form is 2.675 and gives 2.68. In the -0.04F row the digits round to zero,
    // and the minus sign goes with them.
    const struct
    {
        float value;
        const char* format;
        const char* text;
    } cases[] = {
        {1.5F, "", "1.5"},
        {1.5F, nullptr, "1.5"},
        {0.1F, "", "0.1"},
        {1e10F, "", "1E+10"},
        {1.0F / 3.0F, "G", "0.3333333"},
        {123.456F, "G4", "123.5"},
        // Fixed notation rounds the 7-digit decimal form half away from zero.
        {0.25F, "F1", "0.3"},
        {1.04F, "F1", "1.0"},
        {2.675F, "F2", "2.68"},
        {-0.04F, "F1", "0.0"},
        {-1.25F, "F1", "-1.3"},
        {7.0F, "F", "7.00"},
        {99.96F, "f1", "100.0"},
        {1234567.0F, "N0", "1,234,567"},
        {-1234.5F, "N", "-1,234.50"},
        {0.125F, "P1", "12.5 %"},
        {12345.0F, "E2", "1.23E+004"},
        {0.5F, "e", "5.000000e-001"},
        {0.1F, "R", "0.1"},
        {16777216.0F, "R", "16777216"},
        {3.14159F, "0.00", "3.14"},
        {3.14159F, "#.##", "3.14"},
        {0.5F, "#.##", ".5"},
        {7.0F, "000", "007"},
        {1234.5F, "#,##0.0", "1,234.5"},
        {0.25F, "0%", "25%"},
        {2.5F, "'x'0.0' units'", "x2.5 units"},
        {NAN, "F2", "NaN"},
        {INFINITY, "", "Infinity"},
        {-INFINITY, "0.0", "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSingle(c.value, c.format), c.text) << c.value << " " << (c.format != nullptr ? c.format : "(null)");
    EXPECT_EQ(FormatDouble(0.1, "R"), "0.1");
    // The general form of a double keeps 15 significant digits, where a float keeps 7.
    EXPECT_EQ(FormatDouble(1.0 / 3.0, ""), "0.333333333333333");
    EXPECT_EQ(StringToUtf8(SingleToString(2.0F, NewString("F3").Get())), "2.000");
    // X is a format for integers, so a float under it raises instead of being converted.
    EXPECT_EQ(RaisedClassName([] { FormatSingle(1.0F, "X4"); }), "System.FormatException");
    // The default text of a boxed float is the general form.
    EXPECT_EQ(StringToUtf8(Box(2.5F)->ToString()), "2.5");
    EXPECT_EQ(StringToUtf8(Box(NAN)->ToString()), "NaN");
}

TEST_F(FormattingTest, CompositeFormattingReplacesItemsByIndex)
{
    Ref<System::Object> a = Box(1.25F), b = Box(int32_t(7)), c = NewString("text");
    // 1.25 under F1 is a tie and rounds away from zero to 1.3; items without a format use their
    // default text.
    EXPECT_EQ(StringToUtf8(FormatComposite("({0:F1}, {1}, {2})", {a.Get(), b.Get(), c.Get()})), "(1.3, 7, text)");
    EXPECT_EQ(StringToUtf8(FormatComposite("{1}{0}{1}", {a.Get(), b.Get()})), "71.257");
    // Doubled braces stand for literal ones, so the outer pairs become { and } around the item's
    // 7.
    EXPECT_EQ(StringToUtf8(FormatComposite("{{{0}}}", {b.Get()})), "{7}");
    // A positive width pads on the left and a negative one on the right, here to four characters.
    EXPECT_EQ(StringToUtf8(FormatComposite("[{0,4}|{0,-4}]", {b.Get()})), "[   7|7   ]");
    EXPECT_EQ(StringToUtf8(FormatComposite("[{0}]", {nullptr})), "[]");
    Ref<System::Object> d = Box(0.5);
    EXPECT_EQ(StringToUtf8(FormatComposite("{0:P0}", {d.Get()})), "50 %");
    // In turn: an index past the single argument, an unclosed item, an index that is no number, a
    // lone closing brace, and an item left open after its format.
    for (const char* bad : {"{1}", "{0", "{x}", "}", "{0:F1"})
        EXPECT_EQ(RaisedClassName([&] { FormatComposite(bad, {a.Get()}); }), "System.FormatException") << bad;
    EXPECT_EQ(RaisedClassName([] { FormatComposite(nullptr, {}); }), "System.ArgumentNullException");
}

TEST_F(FormattingTest, FloatEqualityTakesNaNAndSignedZeros)
{
    EXPECT_TRUE(SingleEquals(NAN, NAN));
    EXPECT_TRUE(SingleEquals(0.0F, -0.0F));
    EXPECT_FALSE(SingleEquals(NAN, 0.0F));
    // 1.0000001F is the next float above 1, so equality allows no tolerance.
    EXPECT_FALSE(SingleEquals(1.0F, 1.0000001F));
    EXPECT_TRUE(SingleEquals(INFINITY, INFINITY));
}

TEST_F(FormattingTest, IndexOutOfRangeCarriesItsMessage)
{
    try
    {
        ThrowIndexOutOfRangeException("Invalid index %d", 5);
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        EXPECT_EQ(StringToUtf8(wrapper.Exception()->_message), "Invalid index 5");
        EXPECT_EQ(std::string(ClassName(ObjectClass(wrapper.Exception()))), "IndexOutOfRangeException");
        // Returning here keeps a successful catch from reaching the FAIL below.
        return;
    }
    FAIL() << "nothing was raised";
}

// Dates move by whole milliseconds, rounded half away from zero, and order
// by their ticks.
TEST_F(FormattingTest, DatesAddMillisecondsAndCompare)
{
    System::DateTime start;
    start.ctor(2026, 12, 30, 3, 0, 0);
    const System::DateTime later = start.AddMilliseconds(250.0);
    // A tick is 100 nanoseconds, so a millisecond is 10000 of them.
    EXPECT_EQ(later.get_Ticks() - start.get_Ticks(), 250 * 10000);
    EXPECT_EQ(start.AddMilliseconds(29.5).get_Ticks() - start.get_Ticks(), 30 * 10000);
    EXPECT_EQ(start.AddMilliseconds(-29.5).get_Ticks() - start.get_Ticks(), -30 * 10000);
    EXPECT_EQ(start.AddSeconds(0.03).get_Ticks(), start.AddMilliseconds(30.0).get_Ticks());
    EXPECT_TRUE(System::DateTime::op_LessThan(start, later));
    EXPECT_FALSE(System::DateTime::op_LessThan(later, start));
    EXPECT_FALSE(System::DateTime::op_LessThan(start, start));
    EXPECT_TRUE(System::DateTime::op_GreaterThanOrEqual(start, start));
    EXPECT_TRUE(System::DateTime::op_GreaterThanOrEqual(later, start));
    EXPECT_FALSE(System::DateTime::op_GreaterThanOrEqual(start, later));
    EXPECT_EQ(RaisedClassName([&] { start.AddMilliseconds(1e300); }), "System.ArgumentOutOfRangeException");
}

// The class library refuses item widths of a million or more: a short format
// text would otherwise pad its items into gigabytes.
TEST_F(FormattingTest, CompositeWidthsOfAMillionOrMoreAreRefused)
{
    Ref<System::Object> seven = Box(int32_t(7));
    // The last text has no width: it asks for an argument index that does not exist. The longest
    // width does not fit even in 64 bits, so the parser must refuse it without wrapping to a small
    // number.
    for (const char* bad : {"{0,1000000}", "{0,-1000000}", "{0,2000000000}", "{0,-2147483648}", "{0,99999999999999999999}", "{2147483647}"})
        EXPECT_EQ(RaisedClassName([&] { FormatComposite(bad, {seven.Get()}); }), "System.FormatException") << bad;
    // The largest accepted width counts the whole item: 999998 spaces and the 7.
    EXPECT_EQ(StringLength(FormatComposite("{0,999999}", {seven.Get()}).Get()), 999999);
    EXPECT_EQ(StringLength(FormatComposite("{0,-999999}", {seven.Get()}).Get()), 999999);
}

// Percent scales the decimal digits, so a double too large to be multiplied
// by 100 still gives its digits rather than the text of infinity.
TEST_F(FormattingTest, PercentOfTheLargestDoublesKeepsItsDigits)
{
    // 1e307 as a percentage: a one and 309 zeros.
    std::string grouped = "1";
    // 1e307 times 100 is 1e309, above the largest double of about 1.8e308; its 309 zeros make 103
    // groups of three.
    for (int group = 0; group < 103; ++group)
        grouped += ",000";
    EXPECT_EQ(FormatDouble(1e307, "P0"), grouped + " %");
    EXPECT_EQ(FormatDouble(-1e307, "P1"), "-" + grouped + ".0 %");
    EXPECT_EQ(FormatDouble(1e307, "0%"), "1" + std::string(309, '0') + "%");
    // Ordinary values are unchanged by scaling the digits instead.
    EXPECT_EQ(FormatDouble(0.145, "P1"), "14.5 %");
    EXPECT_EQ(FormatSingle(0.01F, "0%"), "1%");
}
