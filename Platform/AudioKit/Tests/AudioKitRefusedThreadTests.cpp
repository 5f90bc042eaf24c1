// The kit's own threads refused by the system: a sound read through file
// callbacks, a stream and the null output each need one. Refused, the
// operation fails with a code, gives back its file and memory, and the kit
// goes on, rather than the process ending on an exception nobody catches.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/Tests/AudioKitCountedFile.h"
#include "Platform/AudioKit/Tests/AudioKitRefusingAllocator.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"
#include "Platform/System/TestSupport/RefusedThreadStarts.h"

namespace
{

// Makes the same call twice, first while a RefusedThreadStarts object is in scope and again once
// that scope has ended. For sounds, the parameterised test sends each row of the table through
// Create, which turns the row's source into the matching CreateSound arguments. File opens,
// descriptors and kit bytes are compared with their values from before the refusal. The output
// test does the same with Init on a system it makes itself, reading the result from the system's
// state.
enum class RefusedThreadSource
{
    kCallbacks,
    kDiskFile,
    kMemory,
};

struct RefusedThreadSoundCase
{
    const char* name;
    RefusedThreadSource source;
    uint32_t mode;
};

// Each row must need a thread to open: the test expects kAudioKitErrMemory from all of them under
// refusal, so a sound that opens without a thread would fail it.
const RefusedThreadSoundCase kRefusedThreadSoundCases[] = {
    {"sample read through callbacks", RefusedThreadSource::kCallbacks, kAudioKitModeCreateSample},
    {"stream read through callbacks", RefusedThreadSource::kCallbacks, kAudioKitModeCreateStream},
    {"stream from a file", RefusedThreadSource::kDiskFile, kAudioKitModeCreateStream},
    {"stream from memory", RefusedThreadSource::kMemory, kAudioKitModeCreateStream | kAudioKitModeOpenMemory},
};

class AudioKitRefusedThreadSoundTest : public testing::TestWithParam<RefusedThreadSoundCase>
{
protected:
    void SetUp() override
    {
        m_File.bytes = OneSecondSine(440, 4410);
        ASSERT_NO_FATAL_FAILURE(m_DiskFile.Write(m_File.bytes));
    }

    int Create(AudioKitSystem* system, AudioKitSound** sound)
    {
        const RefusedThreadSoundCase& c = GetParam();
        // Starts with a length of 0, which the callback path keeps; only the memory case fills it
        // in, as a bare pointer doesn't tell where the data ends.
        AudioKitCreateSoundInfo info = MemoryInfo(0);
        switch (c.source)
        {
        case RefusedThreadSource::kDiskFile:
            return system->CreateSound(m_DiskFile.Path(), c.mode, nullptr, sound);
        case RefusedThreadSource::kMemory:
            info.length = static_cast<uint32_t>(m_File.bytes.size());
            return system->CreateSound(reinterpret_cast<const char*>(m_File.bytes.data()), c.mode, &info, sound);
        case RefusedThreadSource::kCallbacks:
            break;
        }
        audiokit_test::UseCountedFileCallbacks(info);
        // The name argument carries the address of m_File here, not a path, so the cast is only
        // sound together with the callbacks set just above.
        return system->CreateSound(reinterpret_cast<const char*>(&m_File), c.mode, &info, sound);
    }

    // Held by the fixture, so the bytes and the file outlive the kit, which is local to the test
    // body.
    audiokit_test::CountedFile m_File;
    audiokit_test::RefusedSoundFile m_DiskFile;
};
} // namespace

TEST_P(AudioKitRefusedThreadSoundTest, ARefusedThreadFailsTheSoundWithNothingLeftBehind)
{
    // The kit starts before threads are refused, and the baselines are taken after it, so what the
    // kit itself holds is not counted as left behind.
    CaptureKit kit;
    ASSERT_NE(kit.system, nullptr);
    const int descriptors = audiokit_test::RefusingTestOpenDescriptors();
    const uint64_t bytesInUse = AudioKitGetMemoryCounters().bytesInUse;
    {
        const RefusedThreadStarts refused;
        ASSERT_TRUE(refused.Refuses()) << "the system still starts threads";
        AudioKitSound* sound = nullptr;
        const auto start = std::chrono::steady_clock::now();
        const int result = Create(kit.system, &sound);
        EXPECT_EQ(result, kAudioKitErrMemory) << AudioKitErrorString(result);
        EXPECT_EQ(sound, nullptr);
        // Failed at once, not after waiting for a thread that never ran.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    // Only the callback rows hand m_File itself to the kit; for the others both counts stay equal
    // without proving anything, and the descriptor and byte checks do the work.
    EXPECT_EQ(m_File.opens.load(), m_File.closes.load());
    EXPECT_EQ(audiokit_test::RefusingTestOpenDescriptors(), descriptors) << "a refused sound left its file open";
    EXPECT_EQ(AudioKitGetMemoryCounters().bytesInUse, bytesInUse) << "a refused sound left kit memory behind";

    // With threads there again the same sound opens and plays.
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(Create(kit.system, &sound), kAudioKitOk);
    kit.Play(sound);
    const std::vector<float> out = kit.Mix(4096);
    // Adding both channels lets the sound be heard on either one; silence gives 0 and fails.
    EXPECT_GT(Rms(out.data(), 4096, 0) + Rms(out.data(), 4096, 1), 0.01);
    sound->Release();
    EXPECT_EQ(m_File.opens.load(), m_File.closes.load());
}

INSTANTIATE_TEST_SUITE_P(Sounds, AudioKitRefusedThreadSoundTest, testing::ValuesIn(kRefusedThreadSoundCases),
                         [](const testing::TestParamInfo<RefusedThreadSoundCase>& info) {
                             return audiokit_test::RefusedCaseTestName(info.param.name);
                         });

TEST(AudioKitRefusedThreadOutput, ARefusedMixingThreadFailsInitAndTheKitStartsLater)
{
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
    ASSERT_EQ(system->SetOutput(kAudioKitOutputNoSound), kAudioKitOk);
    {
        const RefusedThreadStarts refused;
        ASSERT_TRUE(refused.Refuses()) << "the system still starts threads";
        // A refused output thread has its own code, unlike the refused sounds, which answer
        // kAudioKitErrMemory.
        EXPECT_EQ(system->Init(10, 0, nullptr), kAudioKitErrOutputInit);
    }
    AudioKitSystemState state = AudioKitGetSystemState(system);
    EXPECT_FALSE(state.initialized);
    EXPECT_EQ(state.outputOpens, state.outputCloses) << "an output counted as started that never ran";

    // The same system starts once threads are there again, and mixes.
    ASSERT_EQ(system->Init(10, 0, nullptr), kAudioKitOk);
    // The output mixes on its own thread, so the clock is polled. The loop ends at the first mixed
    // block or after about 5 seconds, and the check on dspClock below tells which it was.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (AudioKitGetSystemState(system).dspClock == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Read again because state still holds the values from the failed Init.
    state = AudioKitGetSystemState(system);
    EXPECT_TRUE(state.initialized);
    EXPECT_EQ(state.output, kAudioKitOutputNoSound);
    EXPECT_GT(state.dspClock, 0u) << "the null output never mixed";
    EXPECT_EQ(system->Release(), kAudioKitOk);
}
