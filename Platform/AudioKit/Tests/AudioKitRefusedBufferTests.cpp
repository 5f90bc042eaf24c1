// Buffers the kit's own threads take from an allocator that refuses them: the
// engine's allocator answers null once it has reported running out, and the
// sound must then fail as out of memory, not end the process, with its file
// closed, no block left behind and the kit still playing what it is given.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include "Platform/AudioKit/TestSupport/AudioKitEncodedSounds.h"
#include "Platform/AudioKit/Tests/AudioKitCountedFile.h"
#include "Platform/AudioKit/Tests/AudioKitRefusingAllocator.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
// What the allocator refuses: blocks of one memory type of at least a size,
// after granting the first few of them.
std::atomic<bool> g_BufferRefusing{false};
std::atomic<uint32_t> g_BufferRefusedType{0};
std::atomic<unsigned> g_BufferRefusedMinBytes{0};
std::atomic<int> g_BufferGrantsLeft{0};
std::atomic<int> g_BufferRefusals{0};
std::atomic<int> g_BufferLiveBlocks{0};

void* RefusingBufferAlloc(unsigned int size, uint32_t type)
{
    if (g_BufferRefusing.load() && (type & 0xFFFF) == g_BufferRefusedType.load() &&
        size >= g_BufferRefusedMinBytes.load() && g_BufferGrantsLeft.fetch_sub(1) <= 0)
    {
        ++g_BufferRefusals;
        return nullptr;
    }
    return audiokit_test::GrantRefusableBlock(size, g_BufferLiveBlocks);
}

void RefusingBufferFree(void* block, uint32_t)
{
    audiokit_test::ReturnRefusableBlock(block, g_BufferLiveBlocks);
}

struct RefusedBufferCase
{
    const char* name;
    bool module;      // a tracker module, else a 4410-frame mono WAV
    bool callbacks;   // read through the file callbacks, else from a file on disk
    uint32_t mode;
    uint32_t refusedType;
    unsigned refusedMinBytes;
    int grants;
};

// The WAV streams with the default 16384-frame decode: a ring of 32768 mono
// frames (128 KiB), then a chunk of 16384 (64 KiB). The module is probed
// (a couple of KiB), then read whole into a buffer of its size.
const RefusedBufferCase kRefusedBufferCases[] = {
    {"stream ring", false, false, kAudioKitModeCreateStream, kAudioKitMemoryStreamDecode, 100000, 0},
    {"stream chunk", false, false, kAudioKitModeCreateStream, kAudioKitMemoryStreamDecode, 60000, 1},
    {"streamed module probe", true, false, kAudioKitModeCreateStream, kAudioKitMemoryStreamDecode, 1024, 0},
    {"streamed module bytes", true, false, kAudioKitModeCreateStream, kAudioKitMemoryStreamDecode, 1024, 1},
    {"sample read through callbacks", false, true, kAudioKitModeCreateSample, kAudioKitMemorySampleData, 0, 0},
    {"stream read through callbacks", false, true, kAudioKitModeCreateStream, kAudioKitMemoryStreamDecode, 100000, 0},
};

class AudioKitRefusedBufferTest : public testing::TestWithParam<RefusedBufferCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(audiokit_test::InstallRefusingAllocator(RefusingBufferAlloc, RefusingBufferFree));
        m_File.bytes = GetParam().module ? audiokit_test::MakeModModule() : OneSecondSine(440, 4410);
        ASSERT_NO_FATAL_FAILURE(m_DiskFile.Write(m_File.bytes));
        m_Path = m_DiskFile.Path();
    }
    void TearDown() override
    {
        g_BufferRefusing.store(false);
        audiokit_test::RestoreKitAllocator();
    }

    int Create(AudioKitSystem* system, AudioKitSound** sound)
    {
        const RefusedBufferCase& c = GetParam();
        if (!c.callbacks)
            return system->CreateSound(m_Path, c.mode, nullptr, sound);
        AudioKitCreateSoundInfo info = MemoryInfo(0);
        audiokit_test::UseCountedFileCallbacks(info);
        return system->CreateSound(reinterpret_cast<const char*>(&m_File), c.mode, &info, sound);
    }

    audiokit_test::CountedFile m_File;
    audiokit_test::RefusedSoundFile m_DiskFile;
    const char* m_Path = nullptr;
};
} // namespace

TEST_P(AudioKitRefusedBufferTest, ARefusedBufferFailsTheSoundAsOutOfMemoryAndTheKitPlaysOn)
{
    const RefusedBufferCase& c = GetParam();
    constexpr int kAttempts = 8;
    {
        CaptureKit kit;
        const int descriptors = audiokit_test::RefusingTestOpenDescriptors();
        const int blocks = g_BufferLiveBlocks.load();
        for (int attempt = 0; attempt < kAttempts; ++attempt)
        {
            g_BufferRefusedType.store(c.refusedType);
            g_BufferRefusedMinBytes.store(c.refusedMinBytes);
            g_BufferGrantsLeft.store(c.grants);
            g_BufferRefusals.store(0);
            g_BufferRefusing.store(true);
            AudioKitSound* sound = nullptr;
            const int result = Create(kit.system, &sound);
            g_BufferRefusing.store(false);
            EXPECT_GT(g_BufferRefusals.load(), 0) << "the allocator refused nothing";
            EXPECT_EQ(result, kAudioKitErrMemory) << AudioKitErrorString(result);
            EXPECT_EQ(sound, nullptr);
        }
        EXPECT_EQ(audiokit_test::RefusingTestOpenDescriptors(), descriptors)
            << "descriptors left open by refused sounds";
        EXPECT_EQ(m_File.opens.load(), m_File.closes.load());
        EXPECT_EQ(g_BufferLiveBlocks.load(), blocks) << "blocks left behind by refused sounds";

        // With the memory there again the same file opens and plays.
        AudioKitSound* sound = nullptr;
        ASSERT_EQ(Create(kit.system, &sound), kAudioKitOk);
        kit.Play(sound);
        const std::vector<float> out = kit.Mix(4096);
        EXPECT_GT(Rms(out.data(), 4096, 0) + Rms(out.data(), 4096, 1), 0.01);
        sound->Release();
        EXPECT_EQ(m_File.opens.load(), m_File.closes.load());
    }
    EXPECT_EQ(g_BufferLiveBlocks.load(), 0) << "blocks left behind by the kit";
}

INSTANTIATE_TEST_SUITE_P(Buffers, AudioKitRefusedBufferTest, testing::ValuesIn(kRefusedBufferCases),
                         [](const testing::TestParamInfo<RefusedBufferCase>& info) {
                             return audiokit_test::RefusedCaseTestName(info.param.name);
                         });
