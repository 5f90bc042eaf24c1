// The real-time mixer renders channels with the kit's lock released: sounds,
// groups and units that another thread releases meanwhile are freed only
// once the mixer is done with them, and every byte comes back.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
int ConcurrencyPassRead(AudioKitDSP*, float*, float* out, unsigned int length, int, int channels)
{
    for (unsigned int i = 0; i < length * unsigned(channels); ++i)
        out[i] *= 0.5f;
    return kAudioKitOk;
}
}

TEST(AudioKitConcurrency, ReleasesWhileTheRealTimeMixerRunsAreSafeAndFreeEverything)
{
    const AudioKitMemoryCounters before = AudioKitGetMemoryCounters();
    {
        AudioKitSystem* system = nullptr;
        ASSERT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
        ASSERT_EQ(system->SetOutput(kAudioKitOutputNoSound), kAudioKitOk);
        ASSERT_EQ(system->SetDSPBufferSize(256, 4), kAudioKitOk);
        ASSERT_EQ(system->Init(32, 0, nullptr), kAudioKitOk);
        const std::vector<uint8_t> wav = OneSecondSine(440, 4410);
        auto clockNow = [&] {
            unsigned int high = 0, low = 0;
            system->GetDSPClock(&high, &low);
            return (uint64_t(high) << 32) | low;
        };
        const uint64_t startClock = clockNow();
        int round = 0;
        // Go on until the mixer has run a good number of blocks alongside.
        while (round < 200 || clockNow() < startClock + 256 * 40)
        {
            ++round;
            AudioKitCreateSoundInfo info = MemoryInfo(wav.size());
            AudioKitSound* sound = nullptr;
            ASSERT_EQ(system->CreateSound(reinterpret_cast<const char*>(wav.data()),
                                          kAudioKitModeOpenMemory | kAudioKitModeLoopNormal, &info, &sound),
                      kAudioKitOk);
            AudioKitChannelGroup* group = nullptr;
            ASSERT_EQ(system->CreateChannelGroup("churn", &group), kAudioKitOk);
            AudioKitDSPDescription description{};
            description.read = &ConcurrencyPassRead;
            AudioKitDSP* unit = nullptr;
            ASSERT_EQ(system->CreateDSP(&description, &unit), kAudioKitOk);
            ASSERT_EQ(group->AddDSP(unit), kAudioKitOk);
            AudioKitChannel channel;
            ASSERT_EQ(system->PlaySound(-1, sound, false, &channel), kAudioKitOk);
            channel.SetChannelGroup(group);
            channel.SetVolume(0.5f);
            std::this_thread::sleep_for(std::chrono::microseconds(200 + 37 * (round % 7)));
            // Released in a different order each round, while the mixer may be inside any of them.
            switch (round % 3)
            {
            case 0:
                sound->Release();
                unit->Release();
                group->Release();
                break;
            case 1:
                group->Release();
                sound->Release();
                unit->Release();
                break;
            default:
                unit->Release();
                group->Release();
                sound->Release();
            }
            if (round > 20000)
                break;
        }
        EXPECT_GE(clockNow(), startClock + 256 * 40) << "the mixer ran alongside";
        EXPECT_EQ(system->Release(), kAudioKitOk);
    }
    const AudioKitMemoryCounters after = AudioKitGetMemoryCounters();
    EXPECT_EQ(after.allocations - before.allocations, after.frees - before.frees) << "every block the kit took came back";
}
