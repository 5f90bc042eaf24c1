// The input manager: default axes, key edges, key and joystick axes with
// snap, gravity, dead zone and inversion, the queries by name, and the
// ranges that are ignored.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"

using player_test::InputManagerFixture;

namespace
{
// "q": no default axis reads it.
constexpr int32_t kKeyCodeRenamedAxisButton = 113;

class InputManagerTest : public InputManagerFixture
{
protected:
    // One frame: the input step with the delta, then what the test checks,
    // then the end of the frame.
    void Step(float deltaTime) { Input().ProcessInput(deltaTime); }

    InputAxis& AxisAt(size_t index) { return Input().GetAxes()[index]; }
};

TEST_F(InputManagerTest, DefaultAxesMatchTheBuiltInTable)
{
    struct Row
    {
        const char* name;
        int32_t positive, negative, altPositive, altNegative;
        float gravity, dead, sensitivity;
        bool snap, invert;
        int32_t type, axis;
    };
    const Row rows[] = {
        {"Horizontal", 275, 276, 100, 97, 3, 0.001f, 3, true, false, 0, 0},
        {"Vertical", 273, 274, 119, 115, 3, 0.001f, 3, true, false, 0, 0},
        {"Fire1", 306, 0, 323, 0, 1000, 0.001f, 1000, false, false, 0, 0},
        {"Fire2", 308, 0, 324, 0, 1000, 0.001f, 1000, false, false, 0, 0},
        {"Fire3", 310, 0, 325, 0, 1000, 0.001f, 1000, false, false, 0, 0},
        {"Jump", 32, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0, 0},
        {"Mouse X", 0, 0, 0, 0, 0, 0, 0.1f, false, false, 1, 0},
        {"Mouse Y", 0, 0, 0, 0, 0, 0, 0.1f, false, false, 1, 1},
        {"Mouse ScrollWheel", 0, 0, 0, 0, 0, 0, 0.1f, false, false, 1, 2},
        {"Horizontal", 0, 0, 0, 0, 0, 0.19f, 1, false, false, 2, 0},
        {"Vertical", 0, 0, 0, 0, 0, 0.19f, 1, false, true, 2, 1},
        {"Fire1", 330, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0, 0},
        {"Fire2", 331, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0, 0},
        {"Fire3", 332, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0, 0},
        {"Jump", 333, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0, 0},
        {"Submit", 13, 0, 330, 0, 1000, 0.001f, 1000, false, false, 0, 0},
        {"Submit", 271, 0, 32, 0, 1000, 0.001f, 1000, false, false, 0, 0},
        {"Cancel", 27, 0, 331, 0, 1000, 0.001f, 1000, false, false, 0, 0},
    };
    // Whatever the list held, a reset gives exactly the table.
    Input().GetAxes().push_back(InputAxis());
    Input().GetAxes()[0].m_Name = "Changed";
    Input().ResetToDefaults();
    ASSERT_EQ(Input().GetAxes().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& row = rows[i];
        const InputAxis& axis = AxisAt(i);
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_EQ(axis.m_Name, row.name);
        EXPECT_EQ(axis.positiveButton, row.positive);
        EXPECT_EQ(axis.negativeButton, row.negative);
        EXPECT_EQ(axis.altPositiveButton, row.altPositive);
        EXPECT_EQ(axis.altNegativeButton, row.altNegative);
        EXPECT_EQ(axis.gravity, row.gravity);
        EXPECT_EQ(axis.dead, row.dead);
        EXPECT_EQ(axis.sensitivity, row.sensitivity);
        EXPECT_EQ(axis.snap, row.snap);
        EXPECT_EQ(axis.invert, row.invert);
        EXPECT_EQ(axis.type, row.type);
        EXPECT_EQ(axis.axis, row.axis);
        EXPECT_EQ(axis.joyNum, 0);
        EXPECT_TRUE(axis.descriptiveName.empty());
    }
}

TEST_F(InputManagerTest, NoInputReadsZeroAndAHeldButtonDrivesItsAxis)
{
    Step(0.016f);
    EXPECT_EQ(Input().GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(Input().GetButton("Fire1"));

    Input().SetKeyState(KeyCodeFromName("mouse 0"), true);
    EXPECT_TRUE(Input().GetButton("Fire1"));
    EXPECT_TRUE(Input().GetMouseButton(0));
    Step(0.001f);
    EXPECT_EQ(Input().GetAxis("Fire1"), 1.0f);
    EXPECT_EQ(Input().GetAxisRaw("Fire1"), 1.0f);
    // Names match exactly.
    EXPECT_FALSE(Input().GetButton("fire1"));
    EXPECT_EQ(Input().GetAxis("Fire1 "), 0.0f);
}

TEST_F(InputManagerTest, KeyAxisSnapAndGravity)
{
    InputAxis& horizontal = AxisAt(0);
    const int32_t right = KeyCodeFromName("right");

    // Opposite key with snap: straight to 0 without the sensitivity step.
    horizontal.value = -0.5f;
    Input().SetKeyState(right, true);
    Step(0.1f);
    EXPECT_EQ(horizontal.value, 0.0f);
    EXPECT_EQ(horizontal.rawValue, 1.0f);
    Step(0.1f);
    EXPECT_FLOAT_EQ(horizontal.value, 3.0f * 0.1f);

    // Without snap the sensitivity step and gravity both pull up.
    horizontal.snap = false;
    horizontal.value = -0.5f;
    Step(0.1f);
    EXPECT_FLOAT_EQ(horizontal.value, -0.5f + 0.3f + 0.3f);

    // Released: gravity brings it back to 0 without crossing.
    Input().EndFrame();
    Input().SetKeyState(right, false);
    horizontal.value = 0.25f;
    Step(0.1f);
    EXPECT_EQ(horizontal.value, 0.0f);
    EXPECT_EQ(horizontal.rawValue, 0.0f);
    horizontal.value = -0.25f;
    Step(0.05f);
    EXPECT_FLOAT_EQ(horizontal.value, -0.1f);

    // Both directions held: the level stays.
    horizontal.value = 0.4f;
    Input().SetKeyState(right, true);
    Input().SetKeyState(KeyCodeFromName("a"), true);
    Step(0.1f);
    EXPECT_EQ(horizontal.value, 0.4f);
    EXPECT_EQ(horizontal.rawValue, 0.0f);

    // Time scale 0 (delta 0): nothing moves.
    Input().EndFrame();
    Input().SetKeyState(KeyCodeFromName("a"), false);
    Step(0.0f);
    EXPECT_EQ(horizontal.value, 0.4f);
}

TEST_F(InputManagerTest, JoystickAxisDeadZoneInversionAndRawQuery)
{
    struct Case
    {
        float stick;
        size_t axisIndex; // 9 = joystick Horizontal, 10 = inverted joystick Vertical
        int32_t stickAxis;
        float expectedValue;
        float expectedRaw;
    };
    const Case cases[] = {
        {0.5f, 10, 1, -(0.5f - 0.19f) / (1.0f - 0.19f), -0.5f},
        {0.1f, 9, 0, 0.0f, 0.1f},
        {-0.1f, 9, 0, 0.0f, -0.1f},
        {1.5f, 9, 0, 1.0f, 1.5f},
        {-1.5f, 9, 0, -1.0f, -1.5f},
        {-0.6f, 9, 0, (-0.6f + 0.19f) / (1.0f - 0.19f), -0.6f},
    };
    for (const Case& c : cases)
    {
        Input().ResetAll();
        Input().SetJoystickAxis(1, c.stickAxis, c.stick);
        // The same value over several frames: inversion must not flip back.
        for (int frame = 0; frame < 3; ++frame)
        {
            Step(0.02f);
            EXPECT_FLOAT_EQ(Input().GetJoystickAxis(0, c.stickAxis), c.stick);
            EXPECT_NEAR(AxisAt(c.axisIndex).value, c.expectedValue, 1e-6) << c.stick << " frame " << frame;
            EXPECT_NEAR(AxisAt(c.axisIndex).rawValue, c.expectedRaw, 1e-6) << c.stick;
        }
    }
    // The keyboard axis of that name is at raw 0; the joystick's processed
    // value is larger in magnitude.
    Input().ResetAll();
    Input().SetJoystickAxis(1, 1, 0.5f);
    Step(0.02f);
    EXPECT_NEAR(Input().GetAxisRaw("Vertical"), -0.3827f, 1e-4);
    EXPECT_NEAR(Input().GetAxis("Vertical"), -0.3827f, 1e-4);
}

TEST_F(InputManagerTest, AnyJoystickRowTakesTheLargestMagnitude)
{
    struct Case
    {
        float first, second, expected;
    };
    const Case cases[] = {{0.4f, -0.7f, -0.7f}, {0.4f, -0.4f, 0.4f}, {0.0f, 0.0f, 0.0f}, {-0.2f, 0.1f, -0.2f}};
    for (const Case& c : cases)
    {
        Input().SetJoystickAxis(0, 0, 9.0f); // written directly: lost next frame
        Input().SetJoystickAxis(2, 0, c.first);
        Input().SetJoystickAxis(7, 0, c.second);
        Step(0.02f);
        EXPECT_EQ(Input().GetJoystickAxis(0, 0), c.expected) << c.first << " " << c.second;
    }
}

TEST_F(InputManagerTest, JoystickRangesAreIgnoredAndReadZero)
{
    const int32_t outside[][2] = {{-1, 0}, {12, 0}, {0, -1}, {0, 20}, {INT_MAX, 0}, {0, INT_MIN}};
    for (const auto& place : outside)
    {
        Input().SetJoystickAxis(place[0], place[1], 0.75f);
        EXPECT_EQ(Input().GetJoystickAxis(place[0], place[1]), 0.0f);
    }
    Input().SetJoystickAxis(11, 19, 0.75f);
    EXPECT_EQ(Input().GetJoystickAxis(11, 19), 0.75f);
}

TEST_F(InputManagerTest, MouseAxesScaleTheDeltas)
{
    Input().MouseDelta() = Vector2f(12.0f, -4.0f);
    Input().MouseScrollDelta() = Vector2f(2.0f, 30.0f);
    Step(0.02f);
    EXPECT_FLOAT_EQ(Input().GetAxis("Mouse X"), 1.2f);
    EXPECT_FLOAT_EQ(Input().GetAxis("Mouse Y"), -0.4f);
    EXPECT_FLOAT_EQ(Input().GetAxis("Mouse ScrollWheel"), 3.0f);
    EXPECT_FLOAT_EQ(Input().GetAxisRaw("Mouse X"), 1.2f);
    Input().EndFrame();
    Step(0.02f);
    EXPECT_EQ(Input().GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputManagerTest, KeyEdgesWithinAndAcrossFrames)
{
    const int32_t space = KeyCodeFromName("space");
    // Down and up within one frame: all three queries see it this frame.
    Input().SetKeyState(space, true);
    Input().SetKeyState(space, false);
    EXPECT_TRUE(Input().GetButton("Jump"));
    EXPECT_TRUE(Input().GetButtonDown("Jump"));
    EXPECT_TRUE(Input().GetButtonUp("Jump"));
    Input().EndFrame();
    EXPECT_FALSE(Input().GetButton("Jump"));
    EXPECT_FALSE(Input().GetButtonDown("Jump"));
    EXPECT_FALSE(Input().GetButtonUp("Jump"));

    // A repeated down gives no new edge; an up of a key not held none either.
    Input().SetKeyState(space, true);
    Input().EndFrame();
    Input().SetKeyState(space, true);
    EXPECT_TRUE(Input().GetButton("Jump"));
    EXPECT_FALSE(Input().GetButtonDown("Jump"));
    Input().SetKeyState(KeyCodeFromName("escape"), false);
    EXPECT_FALSE(Input().GetButtonUp("Cancel"));
}

TEST_F(InputManagerTest, ButtonDownVisitsOnlyKeyAxesButButtonVisitsAll)
{
    InputAxis stick;
    stick.m_Name = "Aim";
    stick.type = InputAxis::kJoystickAxis;
    stick.positiveButton = KeyCodeFromName("q");
    Input().GetAxes().push_back(stick);
    Input().SetKeyState(stick.positiveButton, true);
    EXPECT_TRUE(Input().GetButton("Aim"));
    EXPECT_FALSE(Input().GetButtonDown("Aim"));
    Input().SetKeyState(stick.positiveButton, false);
    EXPECT_FALSE(Input().GetButtonUp("Aim"));
}

TEST_F(InputManagerTest, FirstAxisWinsMagnitudeTies)
{
    AxisAt(0).value = 0.3f;
    AxisAt(9).value = -0.3f;
    EXPECT_EQ(Input().GetAxis("Horizontal"), 0.3f);
    AxisAt(9).value = -0.31f;
    EXPECT_EQ(Input().GetAxis("Horizontal"), -0.31f);
    EXPECT_EQ(Input().GetAxis("Nothing"), 0.0f);
    EXPECT_FALSE(Input().GetButton("Nothing"));
}

// The by-name queries follow every change made through the axis list: axes
// added, renamed or removed, names sharing their ends, and lists long enough
// to need a larger index. An axis renamed away from a name, or to a name no
// axis had, is seen even through a reference kept from before a query.
TEST_F(InputManagerTest, QueriesByNameFollowChangesOfTheAxisList)
{
    EXPECT_EQ(Input().GetAxis("Jump"), 0.0f);
    InputManager::Axes& axes = Input().GetAxes();
    axes[5].value = 0.5f; // "Jump"
    EXPECT_EQ(Input().GetAxis("Jump"), 0.5f);

    // Renamed in place through the reference held since before the queries.
    axes[5].m_Name = "Leap";
    EXPECT_EQ(Input().GetAxis("Leap"), 0.5f);
    EXPECT_EQ(Input().GetAxis("Jump"), 0.0f) << "the joystick's Jump axis is all that is left";
    axes[14].value = -0.25f; // the joystick's "Jump"
    EXPECT_EQ(Input().GetAxis("Jump"), -0.25f);
    Input().GetAxes()[14].m_Name = "Leap";
    EXPECT_EQ(Input().GetAxis("Leap"), 0.5f);
    axes[14].value = -0.75f;
    EXPECT_EQ(Input().GetAxis("Leap"), -0.75f);
    EXPECT_EQ(Input().GetAxis("Jump"), 0.0f);
    axes[14].m_Name = "Hop";
    EXPECT_EQ(Input().GetAxis("Hop"), -0.75f) << "a name no axis had";
    EXPECT_EQ(Input().GetAxis("Leap"), 0.5f);
    Input().GetAxes()[14].m_Name = "Leap";

    // Names that differ only inside, or only in length, or are empty.
    const char* names[] = {"Axis-000-Left", "Axis-001-Left", "Axis-000-Lef", "Axis-000-Leftt", "", "a", "ab", "abc", "abcd", "abcde"};
    const size_t before = axes.size();
    for (size_t i = 0; i < std::size(names); ++i)
    {
        InputAxis axis;
        axis.m_Name = names[i];
        axis.value = 0.01f * static_cast<float>(i + 1);
        Input().GetAxes().push_back(axis);
    }
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(Input().GetAxis(names[i]), 0.01f * static_cast<float>(i + 1)) << '"' << names[i] << '"';
    EXPECT_EQ(Input().GetAxis("Axis-002-Left"), 0.0f);

    // Sixty more axes of the same few names: the largest magnitude wins, the
    // first one on ties.
    for (int i = 0; i < 60; ++i)
    {
        InputAxis axis;
        axis.m_Name = "Many" + std::to_string(i % 6);
        axis.value = (i % 2 == 0 ? 1.0f : -1.0f) * static_cast<float>(i / 6) * 0.1f;
        Input().GetAxes().push_back(axis);
    }
    for (int name = 0; name < 6; ++name)
        EXPECT_FLOAT_EQ(Input().GetAxis("Many" + std::to_string(name)), (name % 2 == 0 ? 0.9f : -0.9f));
    EXPECT_EQ(Input().GetAxis("Axis-001-Left"), 0.02f);

    Input().GetAxes().resize(before);
    EXPECT_EQ(Input().GetAxis("Axis-001-Left"), 0.0f);
    EXPECT_EQ(Input().GetAxis("Many0"), 0.0f);
    EXPECT_EQ(Input().GetAxis("Leap"), -0.75f);
}

// Every query by name sees an axis renamed, through a list reference kept
// from before the queries, to a name other axes already carry, whether it
// joins that name's axes before, between or after them in the list.
TEST_F(InputManagerTest, QueriesSeeAnAxisRenamedToANameInUseThroughAKeptReference)
{
    InputManager::Axes& axes = Input().GetAxes();
    struct Case
    {
        size_t renamed;   // the axis that takes the name
        const char* name; // carried already by two other axes
    };
    const Case cases[] = {
        {0, "Vertical"},  // before both "Vertical" axes (1 and 10)
        {9, "Vertical"},  // between them
        {15, "Jump"},     // after both "Jump" axes (5 and 14)
        {17, "Submit"},   // the last axis, after both "Submit" axes (15 and 16)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " on axis " + std::to_string(c.renamed));
        Input().ResetToDefaults();
        Input().SetKeyState(kKeyCodeRenamedAxisButton, true);
        // Every query by name has built and checked its index by now.
        EXPECT_EQ(Input().GetAxis(c.name), 0.0f);
        EXPECT_EQ(Input().GetAxisRaw(c.name), 0.0f);
        EXPECT_FALSE(Input().GetButton(c.name));
        EXPECT_FALSE(Input().GetButtonDown(c.name));

        axes[c.renamed].m_Name = c.name;
        axes[c.renamed].type = InputAxis::kKeyOrButton;
        axes[c.renamed].positiveButton = kKeyCodeRenamedAxisButton;
        axes[c.renamed].value = 0.75f;
        axes[c.renamed].rawValue = -0.5f;
        EXPECT_EQ(Input().GetAxis(c.name), 0.75f);
        EXPECT_EQ(Input().GetAxisRaw(c.name), -0.5f);
        EXPECT_TRUE(Input().GetButton(c.name));
        EXPECT_TRUE(Input().GetButtonDown(c.name));
        Input().EndFrame();
        Input().SetKeyState(kKeyCodeRenamedAxisButton, false);
        EXPECT_TRUE(Input().GetButtonUp(c.name));
        Input().EndFrame();
    }
}

// The raw query walks the axes of a name as the value query does, through
// a rename in place by a reference kept from before; both start from +0, so
// a zero of either sign reads +0 and a NaN never wins over it.
TEST_F(InputManagerTest, RawQueryFollowsRenamesAndBothQueriesStartFromZero)
{
    InputManager::Axes& axes = Input().GetAxes();
    axes[0].rawValue = -0.2f; // the keyboard's "Horizontal"
    axes[9].value = 0.6f;     // the joystick's: its value is what the raw query reports
    EXPECT_EQ(Input().GetAxisRaw("Horizontal"), 0.6f);
    axes[9].m_Name = "Steer";
    EXPECT_EQ(Input().GetAxisRaw("Horizontal"), -0.2f);
    EXPECT_EQ(Input().GetAxisRaw("Steer"), 0.6f);
    Input().GetAxes()[9].m_Name = "Horizontal";

    const float quietNaN = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float keyboard, joystick;
    } zeros[] = {{-0.0f, -0.0f}, {-0.0f, 0.0f}, {quietNaN, -0.0f}, {quietNaN, quietNaN}};
    for (const auto& z : zeros)
    {
        axes[0].value = axes[0].rawValue = z.keyboard;
        axes[9].value = z.joystick;
        for (float answer : {Input().GetAxis("Horizontal"), Input().GetAxisRaw("Horizontal")})
        {
            EXPECT_EQ(answer, 0.0f) << z.keyboard << ", " << z.joystick;
            EXPECT_FALSE(std::signbit(answer)) << z.keyboard << ", " << z.joystick;
        }
    }
}

TEST_F(InputManagerTest, NoKeyAndOutOfRangeCodesNeverSetAKeyState)
{
    // Button 0 of joystick 12 would be code 570: a controller numbered past
    // the table must not make unset buttons read as pressed.
    for (int32_t code : {0, -1, 570, 330 + 20 * 12, 575, 576, INT_MAX, INT_MIN})
        Input().SetKeyState(code, true);
    Step(0.02f);
    for (const InputAxis& axis : Input().GetAxes())
    {
        EXPECT_FALSE(Input().GetButton(axis.m_Name)) << axis.m_Name;
        EXPECT_FALSE(Input().GetButtonDown(axis.m_Name)) << axis.m_Name;
        EXPECT_EQ(Input().GetAxis(axis.m_Name), 0.0f) << axis.m_Name;
    }
    for (int32_t code : {0, -1, 570, 575})
        EXPECT_FALSE(Input().GetKey(code)) << code;
    Input().SetKeyState(569, true);
    EXPECT_TRUE(Input().GetKeyDown(569));
}

TEST_F(InputManagerTest, MouseButtonsReadKeyCode323PlusTheButton)
{
    // Button b is code 323 + b even past the seven mouse buttons: the codes
    // around them are keys and joystick buttons like any other.
    struct ButtonCase
    {
        int32_t button;
        int32_t code;
    };
    for (const ButtonCase& c : {ButtonCase{0, 323}, ButtonCase{6, 329}, ButtonCase{7, 330}, ButtonCase{-1, 322},
                                ButtonCase{-291, 32}, ButtonCase{246, 569}})
    {
        Input().ResetAll();
        Input().SetKeyState(c.code, true);
        EXPECT_TRUE(Input().GetMouseButton(c.button)) << c.button;
        EXPECT_TRUE(Input().GetMouseButtonDown(c.button)) << c.button;
        EXPECT_FALSE(Input().GetMouseButtonUp(c.button)) << c.button;
        EXPECT_FALSE(Input().GetMouseButton(c.button + 1)) << c.button;
        Input().EndFrame();
        Input().SetKeyState(c.code, false);
        EXPECT_FALSE(Input().GetMouseButton(c.button)) << c.button;
        EXPECT_TRUE(Input().GetMouseButtonUp(c.button)) << c.button;
    }
}

TEST_F(InputManagerTest, MouseButtonsOutsideTheKeyTableReadFalse)
{
    for (int32_t code = 1; code < kKeyCodeCount; ++code)
        Input().SetKeyState(code, true);
    for (int32_t button = 0; button < kMouseButtonCount; ++button)
    {
        EXPECT_TRUE(Input().GetMouseButton(button));
        EXPECT_TRUE(Input().GetMouseButtonDown(button));
    }
    // -323 is code 0 (no key); the rest fall outside 0-569, INT_MAX and
    // INT_MIN without wrapping back into it.
    for (int32_t button : {-323, -324, 247, 1000, INT_MAX, INT_MIN, INT_MIN + 323})
    {
        EXPECT_FALSE(Input().GetMouseButton(button)) << button;
        EXPECT_FALSE(Input().GetMouseButtonDown(button)) << button;
        EXPECT_FALSE(Input().GetMouseButtonUp(button)) << button;
    }
}

TEST_F(InputManagerTest, ResetsClearWhatTheyShould)
{
    Input().SetKeyState(KeyCodeFromName("a"), true);
    Input().SetJoystickAxis(3, 4, 0.5f);
    Input().MouseDelta() = Vector2f(1, 2);
    Input().MousePosition() = Vector2f(100, 200);
    Step(0.1f);
    Input().EndFrame();
    EXPECT_TRUE(Input().GetKey(KeyCodeFromName("a")));
    EXPECT_EQ(Input().GetJoystickAxis(3, 4), 0.5f);
    EXPECT_EQ(Input().GetMouseDelta().x, 0.0f);

    // After load: everything but the pointer position is cleared.
    Input().CheckConsistency();
    EXPECT_FALSE(Input().GetKey(KeyCodeFromName("a")));
    EXPECT_EQ(Input().GetJoystickAxis(3, 4), 0.0f);
    EXPECT_EQ(Input().GetMousePosition().y, 200.0f);
    for (const InputAxis& axis : Input().GetAxes())
        EXPECT_EQ(axis.value, 0.0f);
}

TEST_F(InputManagerTest, QuitRequestStaysSet)
{
    EXPECT_FALSE(Input().IsQuitRequested());
    EXPECT_TRUE(Input().GetTouchesDriveMouseButtons());
    Input().RequestQuit();
    Input().EndFrame();
    Input().ResetAll();
    EXPECT_TRUE(Input().IsQuitRequested());
}
} // namespace
