#pragma once
// Set-up shared by the tests whose kit allocator refuses blocks: the blocks it
// does grant, counted while live; the allocator installed for one test; the
// sound it reads written to a temporary file; and the open descriptors a
// refused sound must not leave behind.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"

namespace audiokit_test
{
// A block aligned as the kit's own allocator aligns them.
inline void* GrantRefusableBlock(unsigned int size, std::atomic<int>& liveBlocks)
{
    void* block = std::aligned_alloc(16, (size + 15) & ~15u);
    if (block)
        ++liveBlocks;
    return block;
}

inline void ReturnRefusableBlock(void* block, std::atomic<int>& liveBlocks)
{
    if (block)
        --liveBlocks;
    std::free(block);
}

inline int RefusingTestOpenDescriptors()
{
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd"))
    {
        while (readdir(folder) != nullptr)
            ++count;
        closedir(folder);
    }
    return count;
}

// Makes the kit take every block from the allocator given, until
// RestoreKitAllocator; wrap in ASSERT_NO_FATAL_FAILURE.
inline void InstallRefusingAllocator(AudioKitAllocCallback alloc, AudioKitFreeCallback free)
{
    ASSERT_EQ(AudioKitMemoryInitialize(nullptr, 0, alloc, nullptr, free, kAudioKitMemoryAll), kAudioKitOk);
}

inline void RestoreKitAllocator()
{
    EXPECT_EQ(AudioKitMemoryInitialize(nullptr, 0, nullptr, nullptr, nullptr, kAudioKitMemoryAll), kAudioKitOk);
}

// A sound's bytes in a file of their own, removed with the object.
class RefusedSoundFile
{
public:
    RefusedSoundFile() = default;
    RefusedSoundFile(const RefusedSoundFile&) = delete;
    RefusedSoundFile& operator=(const RefusedSoundFile&) = delete;
    ~RefusedSoundFile()
    {
        if (m_Written)
            unlink(m_Path);
    }

    // Wrap in ASSERT_NO_FATAL_FAILURE.
    void Write(const std::vector<uint8_t>& bytes)
    {
        const int fd = mkstemp(m_Path);
        ASSERT_GE(fd, 0);
        m_Written = true;
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        close(fd);
        ASSERT_EQ(written, static_cast<ssize_t>(bytes.size()));
    }

    const char* Path() const { return m_Path; }

private:
    char m_Path[40] = "/tmp/audiokit-refused-XXXXXX";
    bool m_Written = false;
};

// A table case's name as a test name: spaces become underscores.
inline std::string RefusedCaseTestName(const char* caseName)
{
    std::string name = caseName;
    for (char& ch : name)
        if (ch == ' ')
            ch = '_';
    return name;
}
} // namespace audiokit_test
