#pragma once
// A home folder of its own for tests of the download cache (the
// application's folders are fixed for a process at their first use, so the
// suites using it run each case in a process of its own), and a lock held
// by another process.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Platform/Foundation/BackupExclusion.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Streaming/DownloadCache.h"

namespace cache_test
{
// Disk-backed /var/tmp first: /tmp may not take user attributes.
inline std::string MakeScratchFolder(const char* prefix)
{
    for (const char* base : {"/var/tmp", "/tmp"})
    {
        std::string pattern = std::string(base) + "/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            return pattern;
    }
    return std::string();
}

class CacheHome
{
public:
    CacheHome() : m_Home(MakeScratchFolder("orvel-cache-home"))
    {
        EXPECT_FALSE(m_Home.empty());
        setenv("ORVEL_HOME", m_Home.c_str(), 1);
    }
    ~CacheHome()
    {
        if (!m_Home.empty())
            RemoveFileOrTree(m_Home);
    }
    CacheHome(const CacheHome&) = delete;
    CacheHome& operator=(const CacheHome&) = delete;

    const std::string& Home() const { return m_Home; }
    std::string Root() const { return m_Home + "/Library/OrvelCache"; }

private:
    std::string m_Home;
};

inline void WriteText(const std::string& path, const std::string& text)
{
    EXPECT_TRUE(WriteBufferToNewFile(text.data(), text.size(), path)) << path;
}

inline std::string ReadText(const std::string& path)
{
    std::string text;
    ReadWholeFileToString(text, path);
    return text;
}

// A folder holding one file of `size` bytes.
inline void MakeFolderWithFile(const std::string& folder, size_t size, const char* fileName = "data.bin")
{
    ASSERT_TRUE(CreateDirectoryRecursive(folder)) << folder;
    WriteText(folder + "/" + fileName, std::string(size, 'x'));
}

inline bool WaitForIndex(DownloadCache& cache)
{
    for (int i = 0; i < 1000 && !cache.IsIndexReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return cache.IsIndexReady();
}

// Whether this filesystem keeps the backup mark; false where user extended
// attributes are not supported (the mark is then left out silently).
inline bool TakesBackupMarks(const std::string& folder)
{
    const std::string probe = folder + "/backup-probe";
    WriteText(probe, "x");
    const bool works = SetExcludedFromBackup(probe) == 0;
    std::remove(probe.c_str());
    return works;
}

inline int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// An exclusive lock on the file, held by a child process until destroyed.
class ChildProcessLock
{
public:
    explicit ChildProcessLock(const std::string& path)
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        m_Child = fork();
        if (m_Child == 0)
        {
            close(ready[0]);
            close(release[1]);
            const int fd = open(path.c_str(), O_RDONLY);
            const char held = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
            if (write(ready[1], &held, 1) != 1)
                _exit(2);
            char any = 0;
            (void)!read(release[0], &any, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        m_Release = release[1];
        char held = 0;
        m_Held = m_Child > 0 && read(ready[0], &held, 1) == 1 && held == 1;
        close(ready[0]);
    }
    ~ChildProcessLock()
    {
        if (m_Release >= 0)
            close(m_Release);
        if (m_Child > 0)
            waitpid(m_Child, nullptr, 0);
    }
    ChildProcessLock(const ChildProcessLock&) = delete;
    ChildProcessLock& operator=(const ChildProcessLock&) = delete;

    bool Held() const { return m_Held; }

private:
    pid_t m_Child = -1;
    int m_Release = -1;
    bool m_Held = false;
};
} // namespace cache_test
