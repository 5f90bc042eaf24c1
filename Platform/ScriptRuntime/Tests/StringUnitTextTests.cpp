// Texts the class library builds from script strings keep every unit: a NUL
// or a lone surrogate in a string, a char or a message is no UTF-8 text, and
// must neither cut nor empty what is built from it.
#include <gtest/gtest.h>
#include <string>
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
class StringUnitTextTest : public RuntimeTest
{
};

Ref<System::String> UnitTextOf(const std::u16string& units)
{
    return NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
}

std::u16string UnitsOf(const System::String* s)
{
    const int32_t length = StringLength(s);
    return length > 0 ? std::u16string(StringChars(s), static_cast<size_t>(length)) : std::u16string();
}

// Lone high and low surrogates, a NUL, and a pair for comparison.
const std::u16string kUnitTextCases[] = {
    std::u16string(u"a\xD800z"),
    std::u16string(u"a\xDC00z"),
    std::u16string(u"a\0z", 3),
    std::u16string(u"a\xD83D\xDE00z"),
};
} // namespace

TEST_F(StringUnitTextTest, CompositeFormattingKeepsTheArgumentsUnits)
{
    for (const std::u16string& units : kUnitTextCases)
    {
        SCOPED_TRACE(static_cast<int>(units[1]));
        const Ref<System::String> argument = UnitTextOf(units);
        const Ref<System::String> formatted = FormatComposite("<{0}>", {argument.Get()});
        EXPECT_EQ(UnitsOf(formatted.Get()), u"<" + units + u">");
    }
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(StringUnitTextTest, CompositeWidthsCountCharactersNotBytes)
{
    const Ref<System::String> accented = NewString("\xC3\xA9"); // one character, two UTF-8 bytes
    EXPECT_EQ(UnitsOf(FormatComposite("[{0,3}]", {accented.Get()}).Get()), u"[  \u00E9]");
    EXPECT_EQ(UnitsOf(FormatComposite("[{0,-3}]\xE2\x82\xAC", {accented.Get()}).Get()), u"[\u00E9  ]\u20AC");
}

TEST_F(StringUnitTextTest, CompositeFormatThatIsNotUtf8StaysRefused)
{
    const Ref<System::String> word = NewString("word");
    // A stray byte, a sequence a brace cuts off, a bad continuation at the end.
    for (const char* format : {"\xFF{0}", "a\xC3{0}", "{0}\xC3\x28", "{{\xE2\x82}}"})
    {
        SCOPED_TRACE(format);
        LoggedLines().clear();
        EXPECT_EQ(StringLength(FormatComposite(format, {word.Get()}).Get()), 0);
        EXPECT_EQ(CountLogged(kLogKindError, "invalid UTF-8"), 1);
    }
}

TEST_F(StringUnitTextTest, BoxedCharsGiveTheirOwnUnit)
{
    for (const char16_t unit : {u'\0', u'\xD800', u'\xDFFF', u'x'})
    {
        SCOPED_TRACE(static_cast<int>(unit));
        const Ref<System::String> text = Box(unit)->ToString();
        EXPECT_EQ(UnitsOf(text.Get()), std::u16string(1, unit));
    }
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(StringUnitTextTest, ExceptionTextKeepsTheMessageAndTraceWhole)
{
    for (const std::u16string& units : kUnitTextCases)
    {
        SCOPED_TRACE(static_cast<int>(units[1]));
        System::Exception* exception = NewExceptionOfClass(ClassOf<System::InvalidOperationException>(), nullptr);
        ASSERT_NE(exception, nullptr);
        exception->ctor(UnitTextOf(units));
        exception->_stackTraceString = NewString("Game.Hero:Update ()\n");
        EXPECT_EQ(UnitsOf(exception->ToString().Get()),
                  u"System.InvalidOperationException: " + units + u"\nGame.Hero:Update ()\n");
    }
    EXPECT_EQ(ErrorCount(), 0);
}
