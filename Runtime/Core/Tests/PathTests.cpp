#include <gtest/gtest.h>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/Directory.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"

namespace
{
struct TwoTexts
{
    const char* a;
    const char* b;
    const char* expected;
};

struct OneText
{
    const char* path;
    const char* expected;
};

TEST(PathText, JoinPathPutsExactlyOneSeparatorBetween)
{
    const TwoTexts cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"},   {"", "b", "b"},     {"a", "", "a"},
        {"a/", "b", "a/b"},  {"a", "/b", "a/b"},  {"", "", ""},       {"/", "x", "/x"},
        {"/root/", "/", "/root/"}, {"a//", "b", "a//b"},
    };
    for (const TwoTexts& c : cases)
        EXPECT_EQ(JoinPath(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST(PathText, AddPathExtensionSkipsAnEmptyExtension)
{
    EXPECT_EQ(AddPathExtension("a/b", "txt"), "a/b.txt");
    EXPECT_EQ(AddPathExtension("a/b", ""), "a/b");
    EXPECT_EQ(AddPathExtension("", "gz"), ".gz");
}

TEST(PathText, ExtensionIsSearchedInTheLastComponentOnly)
{
    const OneText extension[] = {
        {"dir.d/file", ""}, {"x.tar.gz", "gz"}, {"name.", ""}, {".hidden", "hidden"},
        {"a/b.c", "c"},     {"", ""},           {"plain", ""}, {"dir/.", ""},
    };
    for (const OneText& c : extension)
        EXPECT_EQ(PathExtension(c.path), c.expected) << c.path;

    const OneText stripped[] = {
        {"dir.d/file", "dir.d/file"}, {"a/b.c", "a/b"}, {"x.tar.gz", "x.tar"},
        {"name.", "name"},            {"", ""},         {"plain", "plain"},
    };
    for (const OneText& c : stripped)
        EXPECT_EQ(StripPathExtension(c.path), c.expected) << c.path;
}

TEST(PathText, ParentAndLeafSplitAtTheLastSlash)
{
    const TwoTexts cases[] = {
        // path, parent, leaf
        {"a/b/c", "a/b", "c"}, {"c", "", "c"}, {"/c", "", "c"}, {"a/", "a", ""}, {"", "", ""},
    };
    for (const TwoTexts& c : cases)
    {
        EXPECT_EQ(PathParent(c.a), c.b) << c.a;
        EXPECT_EQ(PathLeafName(c.a), c.expected) << c.a;
    }
}

TEST(PathText, SplitAtCharLeavesOutEmptyPieces)
{
    const std::string text = "//a//bc/d/";
    EXPECT_EQ(SplitAtChar(text.c_str(), text.size(), '/'), (std::vector<std::string>{"a", "bc", "d"}));
    // Only `length` characters count.
    EXPECT_EQ(SplitAtChar("ab,cd,ef", 4, ','), (std::vector<std::string>{"ab", "c"}));
    EXPECT_TRUE(SplitAtChar("", 0, ',').empty());
    EXPECT_TRUE(SplitAtChar(",,,", 3, ',').empty());
}

TEST(PathText, ConvertBackslashesWorksInPlace)
{
    std::string path = "C:\\dir\\sub/file";
    ConvertBackslashes(path);
    EXPECT_EQ(path, "C:/dir/sub/file");
}

TEST(PathText, DrivePrefixesAreRemoved)
{
    const OneText cases[] = {
        {"C:\\dir", "/dir"},
        {"C:/dir/f", "/dir/f"},
        {"\\\\?\\C:\\dir", "/dir"},
        {"//?/C:/dir", "/dir"},
        {"//?/UNC/server/share/dir", "/dir"},
        {"//./C:/dir", "/dir"},
        {"//server/share/dir", "/dir"},
        {"\\\\server\\share\\dir\\f", "/dir/f"},
        {"relative/path", "relative/path"},
        {"/abs/path", "/abs/path"},
    };
    for (const OneText& c : cases)
        EXPECT_EQ(PathWithoutDrivePrefix(c.path), c.expected) << c.path;
}

TEST(PathText, NormalizePathKeepsOrDropsTheRoot)
{
    struct Case
    {
        const char* path;
        int flags;
        const char* expected;
    };
    const Case cases[] = {
        {"a/./b/../c/", 0, "a/c/"},
        {"/../x", 1, "x"},
        {"/../x", 0, "/../x"},
        {"C:\\dir\\f", 1, "dir/f"},
        {"C:\\dir\\f", 0, "/dir/f"},
        {"./.", 0, ""},
        {"", 0, ""},
        {"../../x", 0, "x"},
        {"../x", 0, "../x"},
        {"a//b///c", 0, "a/b/c"},
        {"/a/b/", 0, "/a/b/"},
        {"/a/b/", 1, "a/b/"},
        {"a/b/../../..", 0, ".."},
        {"/", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizePath(c.path, c.flags), c.expected) << c.path << " flags " << c.flags;
}

// Archive entries are unpacked below a folder: with the relative flag no
// amount of ".." may climb above it.
TEST(PathText, RelativeNormalizeNeverClimbsOut)
{
    const OneText cases[] = {
        {"../../x", "x"},
        {"../../../x/y", "x/y"},
        {"a/../../x", "x"},
        {"a/../../../b/../c", "c"},
        {"..\\..\\evil.txt", "evil.txt"},
        {"//server/share/../../x", "x"},
        {"../..", ""},
    };
    for (const OneText& c : cases)
    {
        const std::string normalized = NormalizePath(c.path, kNormalizePathRelative);
        EXPECT_EQ(normalized, c.expected) << c.path;
        for (const std::string& piece : SplitAtChar(normalized.c_str(), normalized.size(), '/'))
            EXPECT_NE(piece, "..") << c.path;
    }
}

// A downloaded archive may name an entry with hundreds of thousands of
// separators: they must collapse in one pass (one erase per separator took
// half a minute), with the same result as a short run of them.
TEST(PathText, NormalizePathCollapsesHugeSeparatorRunsQuickly)
{
    const std::string slashes(1 << 18, '/');
    const std::string backslashes(1 << 18, '\\');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NormalizePath(slashes + "a" + backslashes + "b" + slashes, 0), "/a/b/");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_EQ(NormalizePath("a" + slashes + ".." + slashes + "x", kNormalizePathRelative), "x");
}

class TempFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_Temp.Path().empty()); }
    TestSupport::TempDirectory m_Temp{"orvel-path"};
};

TEST_F(TempFolder, CreateDirectoryRecursiveMakesEveryLevel)
{
    const std::string deep = m_Temp.Path() + "/a/b/c";
    EXPECT_TRUE(CreateDirectoryRecursive(deep));
    EXPECT_TRUE(DirectoryExists(m_Temp.Path() + "/a"));
    EXPECT_TRUE(DirectoryExists(deep));
    // Existing directories are fine, with or without a trailing slash.
    EXPECT_TRUE(CreateDirectoryRecursive(deep));
    EXPECT_TRUE(CreateDirectoryRecursive(m_Temp.Path() + "/a/b/"));
}

TEST_F(TempFolder, CreateDirectoryRecursiveFailsOnRegularFiles)
{
    const std::string file = m_Temp.Path() + "/file";
    ASSERT_TRUE(WriteBufferToNewFile("x", 1, file));
    EXPECT_FALSE(CreateDirectoryRecursive(file + "/sub"));
    EXPECT_FALSE(CreateDirectoryRecursive(file + "/sub/deeper"));
    EXPECT_FALSE(CreateDirectoryRecursive(file));
    EXPECT_TRUE(RegularFileExists(file));
    EXPECT_FALSE(CreateDirectoryRecursive("no-slash-and-no-parent-here"));
}

// The system takes no path this long: nothing is made, not even the levels
// that would still have fitted (the caller reports the failure).
TEST_F(TempFolder, CreateDirectoryRecursiveRefusesPathsLongerThanTheSystemTakes)
{
    std::string deep = m_Temp.Path();
    while (deep.size() < PATH_MAX + 64)
        deep += "/level";
    TestSupport::LogCapture log;
    EXPECT_FALSE(CreateDirectoryRecursive(deep));
    EXPECT_FALSE(DirectoryExists(m_Temp.Path() + "/level"));
    EXPECT_EQ(log.Count(), 0u);
}

// An entry name of a hundred thousand levels once cost a copy of the path
// and a stack frame per level: gigabytes and a stack overflow.
TEST_F(TempFolder, CreateDirectoryRecursiveSurvivesHugeLevelCounts)
{
    std::string deep = m_Temp.Path();
    for (int i = 0; i < 100000; ++i)
        deep += "/a";
    EXPECT_FALSE(CreateDirectoryRecursive(deep));
    EXPECT_FALSE(DirectoryExists(m_Temp.Path() + "/a"));
    // A path of ordinary length below it is still made level by level.
    EXPECT_TRUE(CreateDirectoryRecursive(m_Temp.Path() + "/a/b/c/d"));
    EXPECT_TRUE(DirectoryExists(m_Temp.Path() + "/a/b/c/d"));
}

// The platform computes the application's folders once per process, from the
// environment at its first call: each of these needs a process of its own.
class TempFolderIsolatedTest : public TempFolder
{
};

TEST_F(TempFolderIsolatedTest, ApplicationFoldersComeFromThePlatformAndAreCreated)
{
    // The platform reads the home once, so set it before anything asks.
    const std::string home = m_Temp.Path() + "/home";
    ASSERT_EQ(setenv("ORVEL_HOME", home.c_str(), 1), 0);

    const std::string documents = PlatformSearchPathForDirectory(kPlatformDocumentDirectory);
    const std::string caches = PlatformSearchPathForDirectory(kPlatformCachesDirectory);
    ASSERT_EQ(documents.compare(0, home.size(), home), 0) << documents;
    ASSERT_EQ(caches.compare(0, home.size(), home), 0) << caches;
    ASSERT_NE(documents, caches);
    ASSERT_FALSE(DirectoryExists(documents));
    ASSERT_FALSE(DirectoryExists(caches));

    EXPECT_EQ(PersistentDataPath(), documents);
    EXPECT_TRUE(DirectoryExists(documents));
    EXPECT_EQ(TemporaryCachePath(), caches);
    EXPECT_TRUE(DirectoryExists(caches));
    // A second call finds them in place.
    EXPECT_EQ(PersistentDataPath(), documents);
}

TEST_F(TempFolderIsolatedTest, ApplicationFoldersAreEmptyWhenTheyCannotBeCreated)
{
    // A regular file where the home should be blocks every folder below it.
    const std::string home = m_Temp.Path() + "/home";
    ASSERT_TRUE(WriteBufferToNewFile("x", 1, home));
    ASSERT_EQ(setenv("ORVEL_HOME", home.c_str(), 1), 0);
    EXPECT_EQ(PersistentDataPath(), "");
    EXPECT_EQ(TemporaryCachePath(), "");
}
} // namespace
