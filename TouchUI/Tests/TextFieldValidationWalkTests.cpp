// A text field's validation callbacks that change their own list while
// they run, as the kit's other callback lists allow: an entry removed
// meanwhile is not called and the ones after it still are; an entry added
// meanwhile waits for the next text, so one that adds itself again cannot
// keep the walk going.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include "TouchUI/Controls/UITextField.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
// The two validators of a field: the first changes the list, the second
// upper-cases every text; each counts its calls.
struct ValidationWalkLog
{
    enum class Change
    {
        RemoveSelf,
        AddUpper,
        AddSelfAgain,
    };
    Change change = Change::RemoveSelf;
    bool changed = false;
    int changerCalls = 0;
    int upperCalls = 0;

    ValidationDelegate::Entry ChangerEntry() { return {this, &ValidationWalkLog::Changer}; }
    ValidationDelegate::Entry UpperEntry() { return {this, &ValidationWalkLog::Upper}; }

    static std::string Changer(void* self, UITextField* field, const std::string& text, int32_t&)
    {
        auto* log = static_cast<ValidationWalkLog*>(self);
        ++log->changerCalls;
        if (!log->changed)
        {
            log->changed = true;
            if (log->change == Change::RemoveSelf)
                field->RemoveValidationDelegate(log->ChangerEntry());
            else if (log->change == Change::AddUpper)
                field->AddValidationDelegate(log->UpperEntry());
            else
                field->AddValidationDelegate(log->ChangerEntry());
        }
        return text;
    }
    static std::string Upper(void* self, UITextField*, const std::string& text, int32_t&)
    {
        ++static_cast<ValidationWalkLog*>(self)->upperCalls;
        std::string upper = text;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return upper;
    }
};

class TextFieldValidationWalkTest : public kit_player::ControlPlayerBench
{
protected:
    TextFieldValidationWalkTest() : ControlPlayerBench("text field validation walk") {}

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartControlBench({})); }
    void TearDown() override { StopControlBench(); }

    UITextField& NewField()
    {
        UITextField& field = Make<UITextField>("Walked Field", 1.0F, 0.5F, false);
        field.Start();
        return field;
    }
    static std::string Type(UITextField& field, const std::string& text)
    {
        int32_t caret = static_cast<int32_t>(text.size());
        return field.WriteTextFromKeyboard(text, caret);
    }
};

TEST_F(TextFieldValidationWalkTest, AValidatorRemovingItselfLeavesTheNextOneToValidate)
{
    UITextField& field = NewField();
    ValidationWalkLog log;
    log.change = ValidationWalkLog::Change::RemoveSelf;
    field.AddValidationDelegate(log.ChangerEntry());
    field.AddValidationDelegate(log.UpperEntry());

    EXPECT_EQ(Type(field, "ab"), "AB");
    EXPECT_EQ(log.upperCalls, 1);
    EXPECT_EQ(Type(field, "abc"), "ABC");
    EXPECT_EQ(log.changerCalls, 1) << "removed, it is not called again";
    EXPECT_EQ(log.upperCalls, 2);
}

TEST_F(TextFieldValidationWalkTest, AValidatorAddedDuringAWalkValidatesFromTheNextText)
{
    const struct
    {
        const char* name;
        ValidationWalkLog::Change change;
        const char* second;
        int changerCallsAfterTwo;
        int upperCallsAfterTwo;
    } cases[] = {
        {"adding another", ValidationWalkLog::Change::AddUpper, "ABC", 2, 1},
        {"adding itself again", ValidationWalkLog::Change::AddSelfAgain, "abc", 3, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UITextField& field = NewField();
        ValidationWalkLog log;
        log.change = c.change;
        field.AddValidationDelegate(log.ChangerEntry());

        EXPECT_EQ(Type(field, "ab"), "ab") << "the added entry waits";
        EXPECT_EQ(log.changerCalls, 1);
        EXPECT_EQ(log.upperCalls, 0);
        EXPECT_EQ(Type(field, "abc"), c.second);
        EXPECT_EQ(log.changerCalls, c.changerCallsAfterTwo);
        EXPECT_EQ(log.upperCalls, c.upperCallsAfterTwo);
    }
}
} // namespace
} // namespace kit_test
