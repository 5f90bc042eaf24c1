// Joystick names of controllers whose names do not fit the name buffer: the
// name is cut to the buffer at the end of a whole character, so scripts get
// the longest text that fits rather than bytes that are no text.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/Orvel/MotionSensors.h"
#include "Platform/DeviceInput/TestSupport/VirtualGamePad.h"
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Misc/GameControllerNames.h"

namespace
{
std::string RepeatedNameText(const std::string& text, size_t count)
{
    std::string repeated;
    for (size_t i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}
} // namespace

TEST(GameControllerNameLength, LongNamesAreCutAtACharacterBoundaryWithinTheBuffer)
{
    OrvelLoadGameControllerFramework();
    const std::string prefix = "[extended,wireless] joystick 1 by ";
    // The buffer keeps 127 bytes; the prefix takes 34 of them.
    const struct
    {
        std::string vendor;
        size_t keptVendorBytes;
    } cases[] = {
        {std::string(100, 'a'), 93},
        {RepeatedNameText("\xC3\xA9", 60), 92},         // two-byte characters: 46 whole ones
        {RepeatedNameText("\xE4\xB8\xAD", 40), 93},     // three-byte characters: 31 fit exactly
        {RepeatedNameText("\xF0\x9F\x98\x80", 30), 92}, // four-byte characters: 23 whole ones
    };
    for (const auto& c : cases)
    {
        VirtualGamePad pad(true, c.vendor.c_str());
        ASSERT_TRUE(pad.Attached());
        OrvelPollGameControllers();
        std::vector<std::string> names;
        OrvelGameControllerNames(names);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0], prefix + c.vendor.substr(0, c.keptVendorBytes));
        EXPECT_TRUE(IsWellFormedUtf8(names[0].data(), names[0].size())) << names[0];
    }
}
