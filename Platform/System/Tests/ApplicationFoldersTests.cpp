/*
 * Checks the folder choice in two ways. Compute runs ComputeApplicationFolders on a map that plays
 * the environment, so the tests built on it touch no process state and can run in any order. The
 * isolated tests go through PlatformApplicationHome and PlatformSearchPathForDirectory, which keep
 * their first answer for the life of the process, so each sets its variables before its first
 * call.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include "Platform/System/ApplicationFolders.h"
#include "Platform/System/PlatformSystem.h"

namespace
{
typedef std::map<std::string, std::string> Environment;

// The application name is fixed to "Game", which is why it ends the XDG homes below. The default
// working directory is absolute, so a relative override resolves unless a test passes another one.
ApplicationFolders Compute(const Environment& environment, const std::string& workingDirectory = "/work")
{
    return ComputeApplicationFolders(
        [&](const char* name) {
            // A name missing from the map reads as empty, just as an unset variable does.
            auto found = environment.find(name);
            return found != environment.end() ? found->second : std::string();
        },
        "Game", workingDirectory);
}
} // namespace

TEST(ApplicationFolders, FollowTheEnvironment)
{
    struct Case
    {
        const char* what;
        Environment environment;
        const char* home;
        const char* documents;
        const char* library;
        const char* caches;
    };
    // Variables a row leaves out read as unset. The first row also gives HOME and XDG_DATA_HOME,
    // to show that the override wins over both. The row with only XDG_DATA_HOME has a home but no
    // cache folder, because the default cache folder needs HOME.
    const Case cases[] = {
        {"the override holds all three folders",
         {{"ORVEL_HOME", "/tmp/app"}, {"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}},
         "/tmp/app", "/tmp/app/Documents", "/tmp/app/Library", "/tmp/app/Library/Caches"},
        {"trailing slashes of the override are dropped",
         {{"ORVEL_HOME", "/tmp/app//"}},
         "/tmp/app", "/tmp/app/Documents", "/tmp/app/Library", "/tmp/app/Library/Caches"},
        {"the root as override", {{"ORVEL_HOME", "/"}}, "/", "/Documents", "/Library", "/Library/Caches"},
        {"a relative override is taken from the working directory",
         {{"ORVEL_HOME", "scratch/home"}},
         "/work/scratch/home", "/work/scratch/home/Documents", "/work/scratch/home/Library",
         "/work/scratch/home/Library/Caches"},
        {"the XDG defaults below the user's home",
         {{"HOME", "/home/u"}},
         "/home/u/.local/share/Game", "/home/u/.local/share/Game/Documents", "/home/u/.local/share/Game/Library",
         "/home/u/.cache/Game"},
        {"the XDG variables when set",
         {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data/"}, {"XDG_CACHE_HOME", "/fast/cache"}},
         "/data/Game", "/data/Game/Documents", "/data/Game/Library", "/fast/cache/Game"},
        {"relative XDG variables are ignored",
         {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}},
         "/home/u/.local/share/Game", "/home/u/.local/share/Game/Documents", "/home/u/.local/share/Game/Library",
         "/home/u/.cache/Game"},
        {"no cache folder: the caches stay below the library",
         {{"XDG_DATA_HOME", "/data"}},
         "/data/Game", "/data/Game/Documents", "/data/Game/Library", "/data/Game/Library/Caches"},
        {"no home at all", {}, "", "", "", ""},
        {"a relative home is no home", {{"HOME", "home/u"}}, "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ApplicationFolders folders = Compute(c.environment);
        EXPECT_EQ(folders.home, c.home);
        EXPECT_EQ(folders.documents, c.documents);
        EXPECT_EQ(folders.library, c.library);
        EXPECT_EQ(folders.caches, c.caches);
    }
}

TEST(ApplicationFolders, ARelativeOverrideWithoutAWorkingDirectoryIsNoHome)
{
    const ApplicationFolders folders = Compute({{"ORVEL_HOME", "scratch"}}, "");
    EXPECT_EQ(folders.home, "");
    // The empty home carries over: joining a name to nothing gives nothing rather than
    // "/Documents".
    EXPECT_EQ(folders.documents, "");
}

// The application's folders are computed once for the process, from the
// environment at the first call: each of these needs a process of its own.
TEST(PlatformSearchPathForDirectoryIsolatedTest, AnswersTheOverriddenHomesFolders)
{
    ASSERT_EQ(setenv("ORVEL_HOME", "/tmp/orvel-test-home", 1), 0);
    EXPECT_EQ(PlatformApplicationHome(), "/tmp/orvel-test-home");
    EXPECT_EQ(PlatformSearchPathForDirectory(kPlatformDocumentDirectory), "/tmp/orvel-test-home/Documents");
    EXPECT_EQ(PlatformSearchPathForDirectory(kPlatformLibraryDirectory), "/tmp/orvel-test-home/Library");
    EXPECT_EQ(PlatformSearchPathForDirectory(kPlatformCachesDirectory), "/tmp/orvel-test-home/Library/Caches");
    // Includes neighbours of the real kinds 5, 9 and 13, so a value off by one is not answered
    // with a folder.
    for (int kind : {-1, 0, 1, 6, 8, 10, 12, 14, 99})
        EXPECT_EQ(PlatformSearchPathForDirectory(kind), "") << kind;
}

TEST(PlatformSearchPathForDirectoryIsolatedTest, IsComputedOnceForTheProcess)
{
    ASSERT_EQ(setenv("ORVEL_HOME", "/tmp/first-home", 1), 0);
    const std::string& home = PlatformApplicationHome();
    ASSERT_EQ(home, "/tmp/first-home");
    // Too late to matter: the call above has already fixed the folders.
    ASSERT_EQ(setenv("ORVEL_HOME", "/tmp/second-home", 1), 0);
    EXPECT_EQ(PlatformApplicationHome(), "/tmp/first-home");
    // The same address shows that a caller may keep the reference, since no new string is made per
    // call.
    EXPECT_EQ(&PlatformApplicationHome(), &home);
    EXPECT_EQ(PlatformSearchPathForDirectory(kPlatformDocumentDirectory), "/tmp/first-home/Documents");
}

TEST(PlatformSearchPathForDirectoryIsolatedTest, WithoutOverrideUsesTheUsersXdgFoldersAndTheProgramName)
{
    // A value inherited from the surrounding environment would hide the defaults under test:
    // ORVEL_HOME replaces the whole layout, the XDG variables the data or cache folder.
    ASSERT_EQ(unsetenv("ORVEL_HOME"), 0);
    ASSERT_EQ(unsetenv("XDG_DATA_HOME"), 0);
    ASSERT_EQ(unsetenv("XDG_CACHE_HOME"), 0);
    ASSERT_EQ(setenv("HOME", "/tmp/some-user", 1), 0);
    // Read at run time because the folder is named after whatever binary runs the test.
    const std::string program = program_invocation_short_name;
    EXPECT_EQ(PlatformApplicationHome(), "/tmp/some-user/.local/share/" + program);
    EXPECT_EQ(PlatformSearchPathForDirectory(kPlatformDocumentDirectory),
              "/tmp/some-user/.local/share/" + program + "/Documents");
    EXPECT_EQ(PlatformSearchPathForDirectory(kPlatformCachesDirectory), "/tmp/some-user/.cache/" + program);
}
