// The player's switches as the process entry reads them, how long a run
// lasts, and the system font folder it names.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/OrvelProcessEntry.h"
#include "Platform/UIKit/UIScreen.h"

namespace
{
// Reads the switches after the player's name as the process entry does;
// what it reports on the way goes into reports.
ShellSwitches ParseReporting(std::vector<const char*> arguments, std::string& reports)
{
    // The entry reads a list whose first element is the program's name, so "player" is put in
    // front; without it the first switch would stand in the name's place and be passed over. The
    // list was taken by value, so the caller's own stays as it was.
    arguments.insert(arguments.begin(), "player");
    // The capture spans the parse alone, so reports holds just what the parser wrote. Googletest
    // allows one stderr capture at a time, which means neither helper may be called while a test
    // has a capture of its own open.
    testing::internal::CaptureStderr();
    ShellSwitches switches = ParseShellSwitches(static_cast<int>(arguments.size()), arguments.data());
    reports = testing::internal::GetCapturedStderr();
    return switches;
}

ShellSwitches Parse(std::vector<const char*> arguments)
{
    // The reports are captured and then dropped, so complaints a test provokes on purpose do not
    // clutter the test output. A test that cares about them calls ParseReporting instead.
    std::string reports;
    return ParseReporting(std::move(arguments), reports);
}

// Each switch that needs a value, and what is reported when it has none.
struct ProcessEntryMissingValue
{
    const char* option;
    // The whole text expected on stderr, line end included. It is compared for equality, so a
    // second report or a changed word fails the test.
    const char* report;
};
// Two tests walk this table: one gives the option last, the other puts another switch behind it. A
// row added here is covered by both. The frame options quote the missing value as an empty text.
const ProcessEntryMissingValue kProcessEntryMissingValues[] = {
    {"-frames", "-frames needs a positive number of frames; \"\" is left out\n"},
    {"-dumpframes", "-dumpframes needs a positive frame number; \"\" is left out\n"},
    {"-screenshot", "-screenshot needs the path of a PNG file\n"},
    {"-input", "-input needs the recorded input's file\n"},
    {"-bundle", "-bundle needs the bundle's folder\n"},
    {"-screen", "-screen needs the screen as WIDTHxHEIGHT@SCALE; the default screen is kept\n"},
};
} // namespace

TEST(ShellSwitchesTest, SwitchesAreReadAndBadFrameCountsLeftOut)
{
    // A frames of -1 means that no usable count was given. "0" and "-4" are not positive, "3x" has
    // a tail after its digits, and the long row of nines is beyond what int64_t holds; each must
    // leave -1 rather than a clamped or half-read number. The "/tmp/a.png" row needs an existing
    // /tmp, because a screenshot into a missing folder is left out.
    const struct
    {
        std::vector<const char*> arguments;
        bool headless;
        int64_t frames;
        std::string screenshot;
    } cases[] = {
        {{}, false, -1, ""},
        {{"-batchmode", "-headless", "-frames", "3"}, true, 3, ""},
        {{"-frames", "12", "-screenshot", "/tmp/a.png", "-screen", "160x120@1"}, false, 12, "/tmp/a.png"},
        {{"-frames", "0"}, false, -1, ""},
        {{"-frames", "-4"}, false, -1, ""},
        {{"-frames", "3x"}, false, -1, ""},
        {{"-frames", "99999999999999999999999"}, false, -1, ""},
        {{"-frames"}, false, -1, ""},
        {{"-screenshot"}, false, -1, ""},
    };
    for (const auto& c : cases)
    {
        std::string joined;
        for (const char* argument : c.arguments)
            joined += std::string(argument) + " ";
        // All rows run in one test body, so the joined arguments are what tells which row a
        // failure belongs to.
        SCOPED_TRACE(joined);
        const ShellSwitches switches = Parse(c.arguments);
        EXPECT_TRUE(switches.fromProcessEntry);
        EXPECT_EQ(switches.headless, c.headless);
        EXPECT_EQ(switches.frames, c.frames);
        EXPECT_EQ(switches.screenshot, c.screenshot);
    }
}

TEST(ShellSwitchesTest, ReplaySwitchesAreReadAndBadOnesLeftOut)
{
    const ShellSwitches all = Parse({"-bundle", "/data/game", "-fastframes", "-dumpframes", "3", "-dumpframes", "40",
                                     "-input", "run.input", "-frames", "50"});
    EXPECT_EQ(all.bundle, "/data/game");
    EXPECT_TRUE(all.fastFrames);
    // Repeating "-dumpframes" adds to the list in the order given, unlike "-screenshot" or
    // "-screen", where a later usable value replaces the earlier one.
    EXPECT_EQ(all.dumpFrames, (std::vector<int64_t>{3, 40}));
    EXPECT_EQ(all.inputFile, "run.input");
    EXPECT_EQ(all.frames, 50) << "the switches after them are still read";
    EXPECT_EQ(DumpFramePath(3), "frame-3.png");

    // "0" and "2x" are consumed as values and rejected. The third "-dumpframes" finds "-headless"
    // behind it, so it has no value and "-headless" is read as a switch. "-input" comes last with
    // nothing behind it.
    const ShellSwitches bad = Parse({"-dumpframes", "0", "-dumpframes", "2x", "-dumpframes", "-headless", "-input"});
    EXPECT_TRUE(bad.dumpFrames.empty());
    EXPECT_TRUE(bad.headless) << "a switch is never another switch's value";
    EXPECT_TRUE(bad.inputFile.empty());
    const ShellSwitches none = Parse({"-bundle", ""});
    EXPECT_TRUE(none.bundle.empty());
    EXPECT_FALSE(none.fastFrames);
}

TEST(ShellSwitchesTest, ASwitchGivenLastWithoutItsArgumentIsReported)
{
    for (const auto& c : kProcessEntryMissingValues)
    {
        SCOPED_TRACE(c.option);
        std::string reports;
        // The option stands at the very end, so the parser must notice that the list is over
        // before it looks for a value. "-headless" in front shows that what was read earlier
        // survives the report.
        const ShellSwitches switches = ParseReporting({"-headless", c.option}, reports);
        EXPECT_EQ(reports, c.report);
        EXPECT_TRUE(switches.headless);
    }
}

// A switch that needs a value and is followed by another of the player's or
// the engine's switches has no value: it is reported as missing, and the
// switch after it is read as given.
TEST(ShellSwitchesTest, ASwitchIsNeverTakenAsTheValueOfTheOneBeforeIt)
{
    // The last two are spellings of an engine switch that sets none of the fields checked below;
    // they still must not be swallowed as a value.
    for (const char* next : {"-headless", "-fastframes", "-batchmode", "-BatchMode"})
    {
        for (const auto& c : kProcessEntryMissingValues)
        {
            SCOPED_TRACE(std::string(c.option) + " " + next);
            std::string reports;
            // For the "-frames" row with "-headless" this reads: the first "-frames" is reported
            // as missing its value, "-headless" is set, and the second "-frames" takes 7. The
            // closing pair proves in every row that reading goes on after the report.
            const ShellSwitches switches = ParseReporting({c.option, next, "-frames", "7"}, reports);
            EXPECT_EQ(reports, c.report);
            EXPECT_EQ(switches.headless, std::string(next) == "-headless");
            EXPECT_EQ(switches.fastFrames, std::string(next) == "-fastframes");
            EXPECT_EQ(switches.frames, 7);
            // If the switch had been taken as a value, its text would turn up in one of these
            // fields, such as "-headless" as the bundle's folder.
            EXPECT_TRUE(switches.bundle.empty());
            EXPECT_TRUE(switches.inputFile.empty());
            EXPECT_TRUE(switches.screenshot.empty());
            EXPECT_TRUE(switches.dumpFrames.empty());
            EXPECT_TRUE(switches.screens.empty());
        }
    }
    // A value that only looks like a switch is still a value.
    const ShellSwitches negative = Parse({"-frames", "-4", "-bundle", "-data", "-headless"});
    // "-4" is no known switch, so it is consumed as the value and then rejected for not being
    // positive, which leaves -1. "-data" passes as a folder name by the same rule.
    EXPECT_EQ(negative.frames, -1);
    EXPECT_EQ(negative.bundle, "-data");
    EXPECT_TRUE(negative.headless);
}

// As with every other switch the last "-screen" the platform can use wins; a
// bad one is reported by the platform and leaves the screen before it.
TEST(ShellSwitchesTest, TheLastUsableScreenWins)
{
    // The rows that expect 640x1136 at scale 2 are those with no usable screen; there the shape is
    // not kept. One usable "-screen" is enough to make keepsShape true, even with a bad one after
    // it.
    const struct
    {
        std::vector<const char*> arguments;
        double pixelWidth;
        double pixelHeight;
        double scale;
        bool keepsShape;
        const char* report;
    } cases[] = {
        {{}, 640, 1136, 2, false, ""},
        {{"-screen", "160x120@1"}, 160, 120, 1, true, ""},
        {{"-screen", "160x120@1", "-screen", "1136x640@2"}, 1136, 640, 2, true, ""},
        {{"-screen", "1136x640@2", "-frames", "3", "-screen", "160x120@1"}, 160, 120, 1, true, ""},
        {{"-screen", "160x120@1", "-screen", "wide"}, 160, 120, 1, true,
         "Ignoring screen \"wide\": expected WIDTHxHEIGHT@SCALE\n"},
        {{"-screen", "wide"}, 640, 1136, 2, false, "Ignoring screen \"wide\": expected WIDTHxHEIGHT@SCALE\n"},
    };
    for (const auto& c : cases)
    {
        std::string joined;
        for (const char* argument : c.arguments)
            joined += std::string(argument) + " ";
        SCOPED_TRACE(joined);
        // The screens are shared by the whole process. Without this reset the last row, which
        // expects the default, would still find the 160x120 screen of the row before it.
        UIScreen::ResetScreens();
        const ShellSwitches switches = Parse(c.arguments);
        // Parse has already closed its own capture, so this one can open. It sees only what is
        // reported while the screens are applied.
        testing::internal::CaptureStderr();
        ConfigureMainScreenFromSwitches(switches);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
        EXPECT_EQ(UIScreen::MainScreen()->PixelWidth(), c.pixelWidth);
        EXPECT_EQ(UIScreen::MainScreen()->PixelHeight(), c.pixelHeight);
        EXPECT_EQ(UIScreen::MainScreen()->Scale(), c.scale);
        EXPECT_EQ(UIScreen::MainScreenKeepsItsShape(), c.keepsShape);
    }
    // Later tests in the same process expect to start from the default screen, not from the last
    // row's.
    UIScreen::ResetScreens();
}

TEST(ShellSwitchesTest, AnEmptyPathIsTheSwitchsValueAndReportedOnce)
{
    const struct
    {
        const char* option;
        const char* report;
    } cases[] = {
        {"-screenshot", "-screenshot needs the path of a PNG file\n"},
        {"-input", "-input needs the recorded input's file\n"},
        {"-bundle", "-bundle needs the bundle's folder\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option);
        std::string reports;
        // The empty text is consumed as the option's value and reported once with the same words
        // as a missing one. Were it left in the list, it would be read next as an unknown argument
        // and cause a second report.
        const ShellSwitches switches = ParseReporting({c.option, "", "-headless"}, reports);
        EXPECT_EQ(reports, c.report) << "the empty value is no argument of its own";
        EXPECT_TRUE(switches.headless) << "the switch after it is still read";
        EXPECT_TRUE(switches.screenshot.empty());
        EXPECT_TRUE(switches.inputFile.empty());
        EXPECT_TRUE(switches.bundle.empty());
    }
}

TEST(ShellSwitchesTest, ArgumentsNeitherThePlayersNorTheEnginesAreReportedOnce)
{
    std::string reports;
    // The engine's switches pass in silence, and so does the "2" behind "-fmoddebuglevel".
    // "-bogus" comes twice but is reported once, and "stray", having no dash, is called an
    // argument instead of a switch.
    const ShellSwitches switches =
        ParseReporting({"-batchmode", "-BatchMode", "-fmoddebuglevel", "2", "-automated", "-screen", "160x120@1",
                        "-headless", "-bogus", "-frames", "3", "-bogus", "stray", "-fmodprofiler"},
                       reports);
    EXPECT_TRUE(switches.headless);
    EXPECT_EQ(switches.frames, 3) << "an unknown switch does not stop the reading";
    EXPECT_EQ(reports, "The switch \"-bogus\" is not one the player knows; it is left out\n"
                       "The argument \"stray\" is not one the player knows; it is left out\n");
}

TEST(ShellSwitchesTest, AScreenshotIntoAFolderThatCannotBeWrittenIsSaidAndLeftOut)
{
    std::string reports;
    // The folder is checked while the switches are read, so the bad path is reported before any
    // frame runs. "shot.png" names no folder and is accepted.
    const ShellSwitches switches =
        ParseReporting({"-screenshot", "/no such folder/shot.png", "-screenshot", "shot.png"}, reports);
    EXPECT_EQ(reports, "-screenshot cannot write \"/no such folder/shot.png\": the folder \"/no such folder\" does not "
                       "exist; it is left out\n");
    EXPECT_EQ(switches.screenshot, "shot.png") << "a bare name goes to the working folder";
}

TEST(ShellSwitchesTest, AHeadlessRunEndsByItselfAWindowedOneOnlyWhenAsked)
{
    // Starts with fromProcessEntry false and no frame count. A limit of 0 means the run has no end
    // of its own; the second argument is true for a windowed run. An explicit count of 3 then
    // overrides both defaults, 300 and 0.
    ShellSwitches switches;
    EXPECT_EQ(FrameLimitForRun(switches, false), 0u) << "a delegate outside the player runs unlimited";
    switches.fromProcessEntry = true;
    EXPECT_EQ(FrameLimitForRun(switches, false), 300u);
    EXPECT_EQ(FrameLimitForRun(switches, true), 0u);
    switches.frames = 3;
    EXPECT_EQ(FrameLimitForRun(switches, false), 3u);
    EXPECT_EQ(FrameLimitForRun(switches, true), 3u);
}

TEST(SystemFontDirectoriesTest, TheFolderIsConfigurableAndTheListEndsWithNull)
{
    // A value inherited from the environment of the test run would hide the built-in folder.
    unsetenv("ORVEL_SYSTEM_FONTS");
    const char* const* folders = OrvelSystemFontDirectories();
    ASSERT_NE(folders[0], nullptr);
    EXPECT_STREQ(folders[0], "/usr/share/fonts");
    EXPECT_EQ(folders[1], nullptr);
    setenv("ORVEL_SYSTEM_FONTS", "/opt/fonts", 1);
    // The list is asked for again because the variable has changed since the first call; a result
    // kept from that call would still name /usr/share/fonts.
    folders = OrvelSystemFontDirectories();
    EXPECT_STREQ(folders[0], "/opt/fonts");
    EXPECT_EQ(folders[1], nullptr);
    // The environment belongs to the whole process, so the variable must not outlive this test.
    unsetenv("ORVEL_SYSTEM_FONTS");
}
