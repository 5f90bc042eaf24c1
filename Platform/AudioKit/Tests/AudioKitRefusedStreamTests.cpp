// A stream from a file whose own record the kit's allocator refuses: each
// refused attempt must give its file back, or a game that keeps trying to
// play under a memory budget runs out of descriptors.
#include <gtest/gtest.h>
#include <atomic>
#include "Platform/AudioKit/Tests/AudioKitRefusingAllocator.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
// Stream-file blocks granted before the allocator refuses the next ones.
std::atomic<int> g_RefusedStreamGrants{-1};
std::atomic<int> g_RefusedStreamLiveBlocks{0};

void* RefusingStreamAlloc(unsigned int size, uint32_t type)
{
    if ((type & 0xFFFF) == kAudioKitMemoryStreamFile && g_RefusedStreamGrants.load() >= 0 &&
        g_RefusedStreamGrants.fetch_sub(1) <= 0)
        return nullptr;
    return audiokit_test::GrantRefusableBlock(size, g_RefusedStreamLiveBlocks);
}

void RefusingStreamFree(void* block, uint32_t)
{
    audiokit_test::ReturnRefusableBlock(block, g_RefusedStreamLiveBlocks);
}

class AudioKitRefusedStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(audiokit_test::InstallRefusingAllocator(RefusingStreamAlloc, RefusingStreamFree));
        ASSERT_NO_FATAL_FAILURE(m_File.Write(OneSecondSine(440, 4410)));
        m_Path = m_File.Path();
    }
    void TearDown() override
    {
        g_RefusedStreamGrants.store(-1);
        audiokit_test::RestoreKitAllocator();
    }

    audiokit_test::RefusedSoundFile m_File;
    const char* m_Path = nullptr;
};
} // namespace

TEST_F(AudioKitRefusedStreamTest, ARefusedStreamRecordClosesTheFileItWasToRead)
{
    constexpr int kAttempts = 24;
    {
        CaptureKit kit;
        const int before = audiokit_test::RefusingTestOpenDescriptors();
        for (int attempt = 0; attempt < kAttempts; ++attempt)
        {
            // The file's reader is granted, the stream that would own it is not.
            g_RefusedStreamGrants.store(1);
            AudioKitSound* sound = nullptr;
            EXPECT_EQ(kit.system->CreateSound(m_Path, kAudioKitModeCreateStream, nullptr, &sound), kAudioKitErrMemory);
            EXPECT_EQ(sound, nullptr);
        }
        g_RefusedStreamGrants.store(-1);
        EXPECT_EQ(audiokit_test::RefusingTestOpenDescriptors(), before)
            << "descriptors left open by " << kAttempts << " refused streams";

        // With the memory there again the same file streams as before.
        AudioKitSound* sound = nullptr;
        ASSERT_EQ(kit.system->CreateSound(m_Path, kAudioKitModeCreateStream, nullptr, &sound), kAudioKitOk);
        unsigned int length = 0;
        EXPECT_EQ(sound->GetLength(&length, kAudioKitTimePCM), kAudioKitOk);
        EXPECT_EQ(length, 4410u);
        sound->Release();
    }
}
