#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include "Runtime/Core/Files/Directory.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
// Makes `levels` nested folders "a" below `top` (as many as a path can name
// when levels is 0) with a file at the bottom; returns the deepest folder.
std::string MakeDeepTreeForRemoval(const std::string& top, size_t levels)
{
    std::string deep = top;
    for (size_t i = 0; levels == 0 ? deep.size() + 2 < PATH_MAX - 8 : i < levels; ++i)
        deep += "/a";
    EXPECT_TRUE(CreateDirectoryRecursive(deep));
    EXPECT_TRUE(WriteBufferToNewFile("x", 1, deep + "/f"));
    return deep;
}

struct TreeRemovalOnThread
{
    std::string path;
    bool removed = false;
};

void* RemoveTreeOnThread(void* data)
{
    auto* run = static_cast<TreeRemovalOnThread*>(data);
    run->removed = RemoveFileOrTree(run->path);
    return nullptr;
}

// The platform gives secondary threads 512 KB of stack, as the preload
// thread asks for: a tree as deep as a path can name is removed there.
TEST(TreeRemovalDepth, TheDeepestTreeIsRemovedOnASmallThreadStack)
{
    TestSupport::TempDirectory temp("tree-depth");
    ASSERT_FALSE(temp.Path().empty());
    const std::string top = temp.File("t");
    MakeDeepTreeForRemoval(top, 0);
    TreeRemovalOnThread run{top, false};
    Thread thread;
    thread.Start(RemoveTreeOnThread, &run, 512 * 1024);
    thread.Join(kThreadJoinWait);
    EXPECT_TRUE(run.removed);
    EXPECT_FALSE(DirectoryExists(top));
}

// Restores the process's open-file limit when the test ends.
class OpenFileLimitForTreeRemoval
{
public:
    explicit OpenFileLimitForTreeRemoval(rlim_t limit)
    {
        m_Saved = getrlimit(RLIMIT_NOFILE, &m_Limit) == 0;
        rlimit lowered = m_Limit;
        lowered.rlim_cur = limit;
        m_Lowered = m_Saved && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~OpenFileLimitForTreeRemoval()
    {
        if (m_Saved)
            setrlimit(RLIMIT_NOFILE, &m_Limit);
    }
    bool Lowered() const { return m_Lowered; }

private:
    rlimit m_Limit{};
    bool m_Saved = false;
    bool m_Lowered = false;
};

// A tree deeper than the files a process may hold open (256 on the
// platform) is removed whole: no directory stays open below another.
TEST(TreeRemovalDepthIsolatedTest, ATreeDeeperThanTheOpenFileLimitIsRemoved)
{
    TestSupport::TempDirectory temp("tree-handles");
    ASSERT_FALSE(temp.Path().empty());
    const std::string top = temp.File("t");
    const std::string deep = MakeDeepTreeForRemoval(top, 200);

    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    bool removed = false;
    {
        OpenFileLimitForTreeRemoval limit(static_cast<rlim_t>(lowestFree) + 32);
        ASSERT_TRUE(limit.Lowered());
        removed = RemoveFileOrTree(top);
    }
    EXPECT_TRUE(removed);
    EXPECT_FALSE(DirectoryExists(top));
}
} // namespace
