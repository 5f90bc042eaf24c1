// The main bundle's information dictionary.
#include <gtest/gtest.h>
#include <cstdlib>
#include "Platform/Foundation/BundleInfo.h"
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Foundation/Tests/ScratchFolder.h"

using foundation_test::ScratchFolder;

// The bundle's folder and dictionary are read once per process, at their first
// use: this needs a process in which nothing has asked yet.
TEST(BundleInfoIsolatedTest, ReadsInfoFileOfTheConfiguredBundle)
{
    ScratchFolder folder("bundle");
    std::string error;
    // The file is written before ORVEL_BUNDLE is set and before the first query, so whichever
    // query does the once-only read finds it complete. The three entries cover a plain string, a
    // list and the identifier.
    ASSERT_TRUE(WriteFileAtomically(folder.File("Info.prefs"),
                                    EncodePropertyDictionary({
                                        {"UILaunchStoryboardName", PropertyValue::String("Launch Screen")},
                                        {"UISupportedInterfaceOrientations",
                                         PropertyValue::StringList({"Portrait", "LandscapeLeft"})},
                                        {"BundleIdentifier", PropertyValue::String("com.example.game")},
                                    }),
                                    error));
    ASSERT_EQ(setenv("ORVEL_BUNDLE", folder.Path().c_str(), 1), 0);

    EXPECT_EQ(MainBundleFolder(), folder.Path());
    EXPECT_EQ(MainBundleInfoValue("UILaunchStoryboardName"), PropertyValue::String("Launch Screen"));
    EXPECT_EQ(MainBundleInfoValue("UISupportedInterfaceOrientations")->list.size(), 2u);
    // A key that is not in the dictionary gives an empty optional, which stays distinct from an
    // entry whose value is an empty string.
    EXPECT_FALSE(MainBundleInfoValue("Missing").has_value());
    EXPECT_EQ(MainBundleIdentifier(), "com.example.game");
}

// A folder named relative to the working folder stays that folder after the
// working folder changes.
TEST(BundleInfoIsolatedTest, ARelativeFolderIsTakenFromTheWorkingFolder)
{
    ScratchFolder folder("relative-bundle");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(folder.File("Info.prefs"),
                                    EncodePropertyDictionary({{"BundleIdentifier", PropertyValue::String("com.example.relative")}}),
                                    error));
    const std::string path = folder.Path();
    // The path is cut at its last slash: "/tmp/abc" would give the parent "/tmp", which becomes
    // the working folder, and the name "abc", which goes into ORVEL_BUNDLE. The relative name then
    // resolves to the scratch folder.
    const size_t slash = path.rfind('/');
    ASSERT_NE(slash, std::string::npos);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(path.substr(0, slash).c_str()), 0);
    ASSERT_EQ(setenv("ORVEL_BUNDLE", path.substr(slash + 1).c_str(), 1), 0);

    // This first query has to run while the working folder is still the parent. The answer is kept
    // and compared after the move to "/", where the bare name would lead somewhere else.
    const std::string found = MainBundleFolder();
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(found, path);
    EXPECT_EQ(MainBundleIdentifier(), "com.example.relative");
    // The working folder and the environment belong to the whole process, so both are put back for
    // whatever runs next.
    ASSERT_EQ(chdir(previous), 0);
    unsetenv("ORVEL_BUNDLE");
}

// Damage is reported, not ignored: a file of another kind, and a file with an
// entry whose list count is far beyond its items beside an identifier that
// would climb out of the preferences folder.
TEST(BundleInfoIsolatedTest, AFileOfAnotherKindIsReported)
{
    ScratchFolder folder("bundle");
    std::string error;
    // The length of 16 counts the two leading bytes, the twelve of "random bytes", the newline and
    // the last byte. The newline matters: the file has a complete first line, and that line is not
    // the one a preferences file starts with.
    ASSERT_TRUE(WriteFileAtomically(folder.File("Info.prefs"), std::string("\x8f\x02random bytes\n\x01", 16), error));
    ASSERT_EQ(setenv("ORVEL_BUNDLE", folder.Path().c_str(), 1), 0);
    const std::vector<std::string> problems = MainBundleInfoProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "'" + folder.File("Info.prefs") + "' is not a preferences file");
}

// One file carries two separate problems, and both must be listed while its good entries stay
// usable. The identifier's line is itself readable, so it is not counted among the unreadable
// entries; it is refused for what it says.
TEST(BundleInfoIsolatedTest, UnreadableEntriesAndAnIdentifierLeavingTheFolderAreReported)
{
    ScratchFolder folder("bundle");
    std::string error;
    std::string contents = EncodePropertyDictionary({{"BundleIdentifier", PropertyValue::String("../../../etc")},
                                                     {"UIStatusBarHidden", PropertyValue::Integer(1)}});
    // The encoded text begins with a header line, and the bad line goes right after it. Placed
    // before the header, it would make the whole file count as another kind. The line claims
    // 4000000000 items and supplies one.
    const size_t header = contents.find('\n') + 1;
    std::string damaged = contents.substr(0, header) + "a Orientations 4000000000 Portrait\n" + contents.substr(header);
    ASSERT_TRUE(WriteFileAtomically(folder.File("Info.prefs"), damaged, error));
    ASSERT_EQ(setenv("ORVEL_BUNDLE", folder.Path().c_str(), 1), 0);
    const std::vector<std::string> problems = MainBundleInfoProblems();
    ASSERT_EQ(problems.size(), 2u) << ::testing::PrintToString(problems);
    EXPECT_EQ(problems[0], "'" + folder.File("Info.prefs") + "' has 1 unreadable entries");
    EXPECT_NE(problems[1].find("its BundleIdentifier '../../../etc' could name a file outside"), std::string::npos) << problems[1];
    // With the identifier refused, the program's own short name, as the C library keeps it, stands
    // in. One operand is a string object, so the text is compared and not the pointers.
    EXPECT_EQ(MainBundleIdentifier(), program_invocation_short_name);
    EXPECT_EQ(MainBundleInfoValue("UIStatusBarHidden"), PropertyValue::Integer(1)) << "the readable entries are kept";
}

// Edits the process's dictionary directly instead of loading a file, so it needs no fresh process,
// unlike the isolated tests above.
TEST(BundleInfo, IdentifierThatCouldLeaveTheFolderIsNotUsed)
{
    // A copy, because MainBundleInfo() hands out the shared dictionary itself and the loop below
    // writes into it. The checks are EXPECT and not ASSERT, so a failed one still reaches the line
    // that restores it.
    const PropertyDictionary original = MainBundleInfo();
    // "game\0x" would make the store's file "game" rather than "game\0x.prefs".
    const std::string unusable[] = {"", "../../etc/passwd", "a/b", "..", std::string("game\0x", 6)};
    for (const std::string& identifier : unusable)
    {
        MainBundleInfo()["BundleIdentifier"] = PropertyValue::String(identifier);
        EXPECT_EQ(MainBundleIdentifier(), program_invocation_short_name) << identifier;
    }
    // A value of the wrong kind counts as no identifier; the number is not turned into the text
    // "3".
    MainBundleInfo()["BundleIdentifier"] = PropertyValue::Integer(3);
    EXPECT_EQ(MainBundleIdentifier(), program_invocation_short_name);
    MainBundleInfo() = original;
}

TEST(BundleInfo, ResourcePathsNameOnlyRegularFilesInTheFolder)
{
    const foundation_test::ScratchFolder folder("bundle-resources");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(folder.File("LaunchImage@2x.png"), "x", error));
    ASSERT_TRUE(WriteFileAtomically(folder.File("README"), "x", error));
    ASSERT_EQ(mkdir(folder.File("Sub.png").c_str(), 0700), 0);
    // This file really exists, so the "Sub.png/Inner" case below is refused for the slash in its
    // name and not because nothing is there.
    ASSERT_TRUE(WriteFileAtomically(folder.File("Sub.png/Inner.png"), "x", error));

    const struct
    {
        const char* name;
        const char* type;
        bool found;
    } cases[] = {
        {"LaunchImage@2x", "png", true}, {"README", "", true},   {"LaunchImage@2x", "jpg", false},
        {"LaunchImage", "png", false},    {"Sub", "png", false},  {"Sub.png/Inner", "png", false},
        {"../x", "png", false},           {"", "png", false},     {"LaunchImage@2x", "/png", false},
    };
    for (const auto& c : cases)
    {
        const std::string path = BundlePathForResource(folder.Path(), c.name, c.type);
        // The expected path joins name and type with a dot, and leaves the dot out when the type
        // is empty: "README" with "" is expected at "README", not "README.".
        EXPECT_EQ(path, c.found ? folder.File(std::string(c.name) + (c.type[0] != '\0' ? std::string(".") + c.type : ""))
                                : std::string())
            << c.name << "." << c.type;
    }
    EXPECT_EQ(BundlePathForResource("", "README", ""), "");
    // The system would read these only up to the NUL and find README.
    EXPECT_EQ(BundlePathForResource(folder.Path(), std::string("README\0.png", 10), ""), "");
    // The explicit length makes a type of one NUL character. Built from the bare literal it would
    // be empty, and README would be found as in the table.
    EXPECT_EQ(BundlePathForResource(folder.Path(), "README", std::string("\0", 1)), "");
}
