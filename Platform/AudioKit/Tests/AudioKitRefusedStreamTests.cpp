// A stream from a file whose own record the kit's allocator refuses: each
// refused attempt must give its file back, or a game that keeps trying to
// play under a memory budget runs out of descriptors.
#include <gtest/gtest.h>
#include <dirent.h>
#include <atomic>
#include <cstdlib>
#include <unistd.h>
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
// Stream-file blocks granted before the allocator refuses the next ones.
std::atomic<int> g_RefusedStreamGrants{-1};

void* RefusingStreamAlloc(unsigned int size, uint32_t type)
{
    if ((type & 0xFFFF) == kAudioKitMemoryStreamFile && g_RefusedStreamGrants.load() >= 0 &&
        g_RefusedStreamGrants.fetch_sub(1) <= 0)
        return nullptr;
    return std::aligned_alloc(16, (size + 15) & ~15u);
}

void RefusingStreamFree(void* block, uint32_t)
{
    std::free(block);
}

int OpenDescriptorCount()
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

class AudioKitRefusedStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(AudioKitMemoryInitialize(nullptr, 0, RefusingStreamAlloc, nullptr, RefusingStreamFree,
                                           kAudioKitMemoryAll),
                  kAudioKitOk);
        const std::vector<uint8_t> wav = OneSecondSine(440, 4410);
        const int fd = mkstemp(m_Path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, wav.data(), wav.size()), static_cast<ssize_t>(wav.size()));
        close(fd);
    }
    void TearDown() override
    {
        g_RefusedStreamGrants.store(-1);
        unlink(m_Path);
        EXPECT_EQ(AudioKitMemoryInitialize(nullptr, 0, nullptr, nullptr, nullptr, kAudioKitMemoryAll), kAudioKitOk);
    }

    char m_Path[40] = "/tmp/audiokit-refused-stream-XXXXXX";
};
} // namespace

TEST_F(AudioKitRefusedStreamTest, ARefusedStreamRecordClosesTheFileItWasToRead)
{
    constexpr int kAttempts = 24;
    {
        CaptureKit kit;
        const int before = OpenDescriptorCount();
        for (int attempt = 0; attempt < kAttempts; ++attempt)
        {
            // The file's reader is granted, the stream that would own it is not.
            g_RefusedStreamGrants.store(1);
            AudioKitSound* sound = nullptr;
            EXPECT_EQ(kit.system->CreateSound(m_Path, kAudioKitModeCreateStream, nullptr, &sound), kAudioKitErrMemory);
            EXPECT_EQ(sound, nullptr);
        }
        g_RefusedStreamGrants.store(-1);
        EXPECT_EQ(OpenDescriptorCount(), before) << "descriptors left open by " << kAttempts << " refused streams";

        // With the memory there again the same file streams as before.
        AudioKitSound* sound = nullptr;
        ASSERT_EQ(kit.system->CreateSound(m_Path, kAudioKitModeCreateStream, nullptr, &sound), kAudioKitOk);
        unsigned int length = 0;
        EXPECT_EQ(sound->GetLength(&length, kAudioKitTimePCM), kAudioKitOk);
        EXPECT_EQ(length, 4410u);
        sound->Release();
    }
}
