// Each failure of the player's launch ends its own process with status 1
// after its lines; a full launch prints the engine version once; a quit the
// scripts asked for ends the process with status 0 after the frame.
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include <unistd.h>

using player_test::PlayerBundleTest;
using player_test::PrintToStandardError;

namespace
{
// Runs launches that stop inside EXPECT_EXIT, whose statement runs in a child process while the
// parent matches its exit status and standard error. Bundles and broken data files are written by
// the parent first, and the child finds them on disk. StartWithoutGraphics sends the console to
// standard error before starting the engine, since the expected texts are looked for there. The
// second fixture goes through the whole launch and hands its result back as the exit status.
class PlayerStartupDeathTest : public PlayerBundleTest
{
protected:
    // The launch's first phase with its prints on standard error.
    void StartWithoutGraphics()
    {
        SetConsolePrintHook(&PrintToStandardError);
        EngineSetCommandLine(1, kProgramArguments);
        EngineStartWithoutGraphics(m_Bundle.Path().c_str());
    }
};

bool RefuseToStart(const char*, const char*, int32_t, const char* const*)
{
    return false;
}

TEST_F(PlayerStartupDeathTest, WithoutMainDataTheEngineDoesNotStart)
{
    // SetUp made the Data folder but WriteBundle is not called, so the folder is found and the
    // file in it is not. The '[^']+' parts stand for the temporary bundle path.
    EXPECT_EXIT(StartWithoutGraphics(), ::testing::ExitedWithCode(1),
                "No mainData file was found, quitting player!\nThe bundle '[^']+' cannot start: its data folder "
                "'[^']+/Data' holds no file 'mainData'\n   engine intialization failed\n");
}

TEST_F(PlayerStartupDeathTest, ABundlePathNamingNoFolderSaysWhatIsThereInstead)
{
    const std::string file = m_Bundle.File("plain-file");
    const std::string loop = m_Bundle.File("looping-link");
    ASSERT_TRUE(WriteBufferToNewFile("not a bundle", 12, file));
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    // Each `said` becomes part of a regular expression, which is why the brackets of the loop case
    // are escaped. The link's target is its own path, so following it never arrives anywhere.
    const struct
    {
        std::string path;
        const char* said;
    } cases[] = {
        {file, "it is not a folder"},
        {loop, "its symbolic links cannot be followed \\(they form a loop\\)"},
        {JoinPath(file, "inside"), "a part of its path is not a folder"},
        {m_Bundle.File("nothing-here"), "the folder does not exist"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.path);
        EXPECT_EXIT(
            {
                SetConsolePrintHook(&PrintToStandardError);
                EngineSetCommandLine(1, kProgramArguments);
                EngineStartWithoutGraphics(each.path.c_str());
            },
            ::testing::ExitedWithCode(1),
            std::string("cannot start: ") + each.said + "\n   engine intialization failed\n$");
    }
}

TEST_F(PlayerStartupDeathTest, AMainDataThatCannotBeReadIsNamedWithWhatIsWrong)
{
    WriteBundle();
    std::string bytes;
    ASSERT_TRUE(ReadWholeFileToString(bytes, m_Bundle.File("Data/mainData")));
    // The halved copy keeps its header, so the size named there exceeds the bytes present. The
    // 0xff copy has the full length, so it fails on the header and not for being short.
    const struct
    {
        const char* what;
        std::string contents;
        const char* said;
    } cases[] = {
        {"empty", "", "it is cut short: 0 bytes, less than a file header"},
        {"cut in half", bytes.substr(0, bytes.size() / 2),
         "it is cut short: [0-9]+ of the [0-9]+ bytes its header names"},
        {"a header of another kind", std::string(bytes.size(), '\xff'),
         "its header names no format this engine reads \\(version [0-9]+\\)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Replaces mainData before the child starts; `bytes` was read earlier, so a case does not
        // build on the one before it.
        ASSERT_TRUE(WriteBufferToNewFile(c.contents.data(), c.contents.size(), m_Bundle.File("Data/mainData")));
        EXPECT_EXIT(StartWithoutGraphics(), ::testing::ExitedWithCode(1),
                    std::string("not preload global game manager #0   i=0\nThe bundle '[^']+' cannot start: its data file "
                                "'[^']+/Data/mainData' cannot be read: ") +
                        c.said + "\n   engine intialization failed\n");
    }
}

TEST_F(PlayerStartupDeathTest, MainDataWithoutBuildSettingsNamesTheMissingManager)
{
    // PlayerSettings and InputManager only: BuildSettings (slot 10) is the
    // third the preload asks for.
    player_test::StartPlayerClasses();
    {
        SerializedFileWriter writer;
        int32_t pathId = 1;
        for (const char* className : {"PlayerSettings", "InputManager"})
        {
            Object* made = CreateObjectOfClass(ClassNameToId(className), 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(made, nullptr) << className;
            made->ResetToDefaults();
            writer.AddObject(pathId++, *made);
            DeleteObject(made);
        }
        EXPECT_TRUE(writer.WriteFile(m_Bundle.File("Data/mainData")));
    }
    ShutdownEngine();
    // `i` counts from zero: the two managers written take 0 and 1, so the missing one is reported
    // at i=2.
    EXPECT_EXIT(StartWithoutGraphics(), ::testing::ExitedWithCode(1),
                "PlayerInitEngineNoGraphics settings: Could\\.\\.\\.\\.\\. not preload global game manager #10   "
                "i=2\nThe bundle '[^']+' cannot start: its data file '[^']+/Data/mainData' holds no BuildSettings for "
                "global manager #10\n   engine intialization failed\n");
}

TEST_F(PlayerStartupDeathTest, AScriptRuntimeThatRefusesStopsTheLaunch)
{
    WriteBundle();
    SetScriptRuntimeStarter(&RefuseToStart);
    EXPECT_EXIT(StartWithoutGraphics(), ::testing::ExitedWithCode(1), "   Durnex intialization failed\n$");
}

TEST_F(PlayerStartupDeathTest, WithoutAGraphicsDeviceTheLaunchStops)
{
    WriteBundle();
    // Launch, which installs the fake device's factory, is not used here. The bundle is complete,
    // so the first phase passes and the graphics phase is the one that stops.
    EXPECT_EXIT(
        {
            StartWithoutGraphics();
            // No maker for the chosen renderer: no device.
            EngineStartGraphics();
        },
        ::testing::ExitedWithCode(1), "   gfx device intialization failed\n");
}

class PlayerLaunchDeathTest : public PlayerBundleTest
{
protected:
    // The launch to the first presented frame, with the count of engine
    // version lines as the exit status.
    void LaunchAndCountVersionLines()
    {
        // Declared outside the capture's scope because std::exit does not destroy locals: the
        // capture has to end by its closing brace, and the count must outlive it. One matching
        // line gives status 1, two would give 2.
        int versionLines = 0;
        {
            TestSupport::LogCapture log;
            Launch();
            EngineRunFrame();
            for (const TestSupport::PrintedText& printed : log.Console())
                versionLines += printed.text == "Initialize engine version: 1.0.0f1\n" ? 1 : 0;
        }
        std::exit(versionLines);
    }
};

TEST_F(PlayerLaunchDeathTest, AFullLaunchPrintsTheEngineVersionOnce)
{
    WriteBundle();
    EXPECT_EXIT(LaunchAndCountVersionLines(), ::testing::ExitedWithCode(1), "");
}

TEST_F(PlayerLaunchDeathTest, AQuitAskedForByScriptsEndsTheProcessAfterTheFrame)
{
    WriteBundle();
    // The first frame shows that a frame returns while no quit is asked for. No transform cancels
    // the request, as CancelQuitWhenHeard is left false, so the second frame ends the process; if
    // it returned, status 3 would fail the test.
    EXPECT_EXIT(
        {
            Launch();
            EngineRunFrame();
            InputManager::Get()->RequestQuit();
            SetConsolePrintHook(&PrintToStandardError);
            EngineRunFrame();
            // Not reached: the frame ends the process.
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
