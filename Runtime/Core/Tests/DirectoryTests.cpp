#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/Files/Directory.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"

namespace
{
class DirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_Temp.Path().empty()); }
    void TearDown() override { ClearBaseDirectory(); }
    std::string PathOf(const std::string& name) const { return m_Temp.File(name); }
    std::string MakeFile(const std::string& name) const
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(WriteBufferToNewFile("content", 7, path));
        return path;
    }
    std::string MakeDir(const std::string& name) const
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(MakeDirectory(path));
        return path;
    }

    TestSupport::TempDirectory m_Temp{"orvel-dir"};
};

TEST(DirectoryEntries, SkipRule)
{
    struct Case
    {
        const char* name;
        bool skipped;
    };
    const Case cases[] = {
        {"", true},          {".hidden", true},   {".", true},        {"CVS", true},
        {"cvs", true},       {"Cvs", true},       {"cvsroot", false}, {"b~", true},
        {"~b", false},       {"c.TMP", true},     {"x.tmp", true},    {"x.Tmp", true},
        {".tmp", true},      {"tmp", false},      {"a.tmpx", false},  {"a.txt", false},
        {"dir", false},      {"a.tm", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSkippedDirectoryEntry(c.name, std::strlen(c.name)), c.skipped) << c.name;
    // Only `length` characters count.
    EXPECT_TRUE(IsSkippedDirectoryEntry("CVS.txt", 3));
    EXPECT_FALSE(IsSkippedDirectoryEntry("a.tmp", 4));
}

TEST_F(DirectoryTest, ListingSkipsHiddenAndScratchEntries)
{
    for (const char* name : {"a.txt", ".hidden", "CVS", "b~", "c.TMP"})
        MakeFile(name);
    MakeDir("dir");
    MakeFile("dir/inner");  // not listed: the listing is one level

    std::set<std::string> entries;
    ASSERT_TRUE(ListDirectory(m_Temp.Path(), entries));
    EXPECT_EQ(entries, (std::set<std::string>{PathOf("a.txt"), PathOf("dir")}));

    // Entries are added to what the set holds already.
    ASSERT_TRUE(ListDirectory(PathOf("dir"), entries));
    EXPECT_EQ(entries.size(), 3u);
}

TEST_F(DirectoryTest, ListingKeepsTheGivenRelativePath)
{
    MakeDir("data");
    MakeFile("data/level0");
    SetBaseDirectory(m_Temp.Path());
    std::set<std::string> entries;
    ASSERT_TRUE(ListDirectory("data", entries));
    EXPECT_EQ(entries, std::set<std::string>{"data/level0"});
    EXPECT_FALSE(ListDirectory("missing", entries));
    EXPECT_FALSE(ListDirectory(PathOf("data/level0"), entries));
}

TEST_F(DirectoryTest, MakeDirectory)
{
    const std::string file = MakeFile("file");
    EXPECT_FALSE(MakeDirectory(file));
    EXPECT_TRUE(RegularFileExists(file));
    EXPECT_EQ(FileSizeOfPath(file), 7);

    const std::string dir = PathOf("dir");
    EXPECT_TRUE(MakeDirectory(dir));
    EXPECT_TRUE(DirectoryExists(dir));
    EXPECT_TRUE(MakeDirectory(dir));
    EXPECT_FALSE(MakeDirectory(PathOf("missing/dir")));

    SetBaseDirectory(m_Temp.Path());
    EXPECT_TRUE(MakeDirectory("relative"));
    EXPECT_TRUE(DirectoryExists(PathOf("relative")));
}

TEST_F(DirectoryTest, RemoveFileOrTreeRemovesEverythingBelow)
{
    MakeDir("tree");
    MakeDir("tree/a");
    MakeDir("tree/a/b");
    MakeFile("tree/a/b/deep");
    MakeFile("tree/.hidden");  // removal does not skip anything
    MakeFile("tree/CVS");
    EXPECT_TRUE(RemoveFileOrTree(PathOf("tree")));
    EXPECT_FALSE(DirectoryExists(PathOf("tree")));

    const std::string file = MakeFile("single");
    EXPECT_TRUE(RemoveFileOrTree(file));
    EXPECT_FALSE(RegularFileExists(file));
    EXPECT_FALSE(RemoveFileOrTree(file));
}

TEST_F(DirectoryTest, RemovingALinkKeepsWhatItPointsTo)
{
    const std::string target = MakeDir("target");
    MakeFile("target/kept");
    const std::string link = PathOf("link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_TRUE(RemoveFileOrTree(link));
    struct stat info;
    EXPECT_NE(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(RegularFileExists(PathOf("target/kept")));

    // A link inside a removed tree is removed as a link too.
    const std::string tree = MakeDir("tree");
    ASSERT_EQ(symlink(target.c_str(), PathOf("tree/inner-link").c_str()), 0);
    EXPECT_TRUE(RemoveFileOrTree(tree));
    EXPECT_TRUE(RegularFileExists(PathOf("target/kept")));
}

TEST_F(DirectoryTest, RenamePathResolvesAgainstTheBaseDirectory)
{
    MakeFile("old");
    SetBaseDirectory(m_Temp.Path());
    EXPECT_TRUE(RenamePath("old", "new"));
    EXPECT_FALSE(RegularFileExists(PathOf("old")));
    EXPECT_TRUE(RegularFileExists(PathOf("new")));
    EXPECT_TRUE(RenamePath(PathOf("new"), "newer"));
    EXPECT_TRUE(RegularFileExists(PathOf("newer")));
    EXPECT_FALSE(RenamePath("missing", "other"));
}

// flock locks belong to an open file description, so a second open in this
// process conflicts just as another process's would.
class HeldLock
{
public:
    explicit HeldLock(const std::string& path) : m_Fd(open(path.c_str(), O_RDONLY))
    {
        EXPECT_GE(m_Fd, 0);
        EXPECT_EQ(flock(m_Fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { close(m_Fd); }

private:
    int m_Fd;
};

TEST_F(DirectoryTest, LockedFilesAreFoundInTrees)
{
    const std::string file = MakeFile("file");
    MakeDir("tree");
    MakeDir("tree/sub");
    const std::string deep = MakeFile("tree/sub/deep");
    MakeFile("tree/other");

    EXPECT_FALSE(IsPathLockedByOtherProcess(file));
    EXPECT_FALSE(IsPathLockedByOtherProcess(PathOf("tree")));
    EXPECT_FALSE(IsPathLockedByOtherProcess(PathOf("missing")));
    {
        HeldLock lock(file);
        EXPECT_TRUE(IsPathLockedByOtherProcess(file));
    }
    EXPECT_FALSE(IsPathLockedByOtherProcess(file));  // the check released its own lock
    {
        HeldLock lock(deep);
        EXPECT_TRUE(IsPathLockedByOtherProcess(PathOf("tree")));
        EXPECT_FALSE(IsPathLockedByOtherProcess(PathOf("tree/other")));
    }
}

TEST_F(DirectoryTest, UnreadableFilesAreNotReportedAsLocked)
{
    // Tests run as root, which reads everything: check from a child process
    // that has given up its privileges.
    ASSERT_EQ(chmod(m_Temp.Path().c_str(), 0755), 0);
    const std::string secret = MakeFile("secret");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        if (access(secret.c_str(), R_OK) == 0)
            _exit(4);  // still allowed to read: the case cannot be made
        _exit(IsPathLockedByOtherProcess(secret) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as locked, 3/4: could not drop privileges";
}

// Runs the lock check in a child that is killed after `seconds`: 0 not
// locked, 1 locked, 2 killed by the alarm (the check did not finish).
int LockCheckInChild(const std::string& path, unsigned seconds)
{
    const pid_t child = fork();
    if (child == 0)
    {
        alarm(seconds);
        _exit(IsPathLockedByOtherProcess(path) ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DirectoryTest, LockCheckListsEveryFolderOnceThroughLinkLoops)
{
    MakeDir("tree");
    MakeDir("tree/sub");
    const std::string deep = MakeFile("tree/sub/deep");
    MakeFile("tree/top");
    // Links back to folders above: followed blindly they give exponentially
    // many paths before the system's link limit ends them.
    for (const char* link : {"tree/up1", "tree/up2", "tree/sub/back1", "tree/sub/back2"})
        ASSERT_EQ(symlink(m_Temp.Path().c_str(), PathOf(link).c_str()), 0) << link;
    // A link to a folder outside the tree is still looked into.
    MakeDir("outside");
    const std::string outside = MakeFile("outside/held");
    ASSERT_EQ(symlink(PathOf("outside").c_str(), PathOf("tree/out").c_str()), 0);

    EXPECT_EQ(LockCheckInChild(PathOf("tree"), 10), 0);
    {
        HeldLock lock(deep);
        EXPECT_EQ(LockCheckInChild(PathOf("tree"), 10), 1);
    }
    {
        HeldLock lock(outside);
        EXPECT_EQ(LockCheckInChild(PathOf("tree"), 10), 1);
    }
}
} // namespace
