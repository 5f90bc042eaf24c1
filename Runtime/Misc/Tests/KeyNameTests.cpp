// Key codes and their names: the two tables, their exact matching and the
// joystick families.
#include <gtest/gtest.h>
#include <cstdio>
#include <set>
#include <string>
#include "Runtime/Misc/KeyNames.h"

namespace
{
// Tables are built before each test and destroyed after it, so a test may tear them down or build
// them again itself without affecting the next one.
class KeyNameTest : public ::testing::Test
{
protected:
    void SetUp() override { BuildKeyNameTables(); }
    void TearDown() override { DestroyKeyNameTables(); }
};

std::string JoystickName(int joystick, int button)
{
    // Two ints of at most 11 characters, 17 characters of literal text and the terminator need 40
    // bytes, so the text is never cut short.
    char text[48];
    std::snprintf(text, sizeof(text), "joystick %d button %d", joystick, button);
    return text;
}

TEST_F(KeyNameTest, NameToCodeCases)
{
    struct Case
    {
        std::string name;
        int32_t code;
    };
    // Code 0 is the answer for a name that matches nothing. Matching is exact in case and spacing,
    // and a joystick name counts 20 codes per joystick: joystick 11 button 19 is 330 + 20 * 11 +
    // 19 = 569, the last code there is.
    const Case cases[] = {
        {"space", 32},          {"Space", 0},           {"SPACE", 0},         {"", 0},
        {" space", 0},          {"space ", 0},          {"joystick button 0", 330},
        {JoystickName(1, 0), 350}, {JoystickName(11, 19), 569}, {JoystickName(12, 0), 0},
        {JoystickName(0, 0), 0}, {"joystick button 20", 0}, {"\"", 34},         {"@", 64},
        {"\\", 92},             {"`", 96},              {"=", 61},            {"equals", 272},
        {"return", 13},         {"enter", 271},         {"[0]", 256},         {"[+]", 270},
        {"f15", 296},           {"f16", 0},             {"mouse 6", 329},     {"mouse 7", 0},
        {"undo", 322},          {"A", 0},               {"%", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyCodeFromName(c.name), c.code) << "name \"" << c.name << "\"";
}

TEST_F(KeyNameTest, CodeToNameCases)
{
    struct Case
    {
        int32_t code;
        const char* name;
    };
    // Unnamed codes give an empty string, whether they are gaps (37, 65), just past a family (297
    // follows f15 at 296) or outside the table (-1, 570).
    const Case cases[] = {
        {324, "mouse 1"}, {255, "world 95"}, {160, "world 0"}, {37, ""},  {65, ""},      {297, ""},
        {0, ""},          {-1, ""},          {570, ""},        {330, "joystick button 0"},
        {8, "backspace"}, {127, "delete"},   {282, "f1"},      {313, "alt gr"}, {123, ""}, {159, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyCodeToName(c.code), c.name) << "code " << c.code;
}

TEST_F(KeyNameTest, EveryNameMapsBackToItsCode)
{
    int named = 0;
    int joystickNames = 0;
    std::set<std::string> seen;
    // Starts below 0 and runs past the count, so lookups out of range are exercised too; they must
    // come back empty and be skipped.
    for (int32_t code = -2; code < kKeyCodeCount + 2; ++code)
    {
        const std::string& name = KeyCodeToName(code);
        if (name.empty())
            continue;
        ++named;
        joystickNames += code >= kFirstJoystickButtonKeyCode ? 1 : 0;
        EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
        EXPECT_EQ(KeyCodeFromName(name), code) << name;
        ASSERT_GE(code, 8);
        ASSERT_LT(code, kKeyCodeCount);
    }
    // The 240 joystick names are 12 rows of 20 buttons, which leaves 238 names for all other keys.
    EXPECT_EQ(named, 478);
    EXPECT_EQ(joystickNames, 240);
    EXPECT_EQ(KeyNameCount(), 478);
}

TEST_F(KeyNameTest, JoystickButtonFamiliesFollowTheNumbering)
{
    for (int joystick = 0; joystick < kJoystickRowCount; ++joystick)
    {
        for (int button = 0; button < kJoystickButtonCount; ++button)
        {
            // Row 0 is the family without a joystick number: code 335 is "joystick button 5",
            // while 330 + 20 * 2 + 3 = 373 is "joystick 2 button 3".
            const int32_t code = kFirstJoystickButtonKeyCode + kJoystickButtonCount * joystick + button;
            const std::string expected = joystick == 0 ? "joystick button " + std::to_string(button)
                                                       : JoystickName(joystick, button);
            EXPECT_EQ(KeyCodeToName(code), expected);
        }
    }
}

TEST_F(KeyNameTest, SecondBuildChangesNothingAndDestroyForgets)
{
    // SetUp has already built the tables, so this is the second build; an unchanged count shows
    // that no entry was added twice.
    BuildKeyNameTables();
    EXPECT_EQ(KeyNameCount(), 478);
    EXPECT_EQ(KeyCodeFromName("space"), 32);
    DestroyKeyNameTables();
    EXPECT_FALSE(AreKeyNameTablesBuilt());
    // With the tables gone, lookups answer as they do for an unknown name or code, and still may
    // be called.
    EXPECT_EQ(KeyCodeFromName("space"), 0);
    EXPECT_EQ(KeyCodeToName(32), "");
    BuildKeyNameTables();
    EXPECT_EQ(KeyCodeFromName("space"), 32);
}
} // namespace
