// Calls on the caller's thread whose memory the kit's allocator refuses: the
// engine's allocator answers null once it has reported running out, and the
// call must then answer out of memory (the engine does not catch exceptions),
// with nothing half-made or left behind, and the kit working once memory is
// there again. A release during a mixer block must release without memory.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <type_traits>
#include "Platform/AudioKit/Tests/AudioKitRefusingAllocator.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
// Refuses every block asked for on the armed thread once the grants given
// are used up; the kit's other threads are never refused.
thread_local bool t_CallRefusing = false;
thread_local int t_CallGrantsLeft = 0;
thread_local int t_CallRefusals = 0;
std::atomic<int> g_CallLiveBlocks{0};

void* RefusingCallAlloc(unsigned int size, uint32_t)
{
    if (t_CallRefusing && t_CallGrantsLeft-- <= 0)
    {
        ++t_CallRefusals;
        return nullptr;
    }
    return audiokit_test::GrantRefusableBlock(size, g_CallLiveBlocks);
}

void RefusingCallFree(void* block, uint32_t)
{
    audiokit_test::ReturnRefusableBlock(block, g_CallLiveBlocks);
}

void ArmCallRefusal(int grants)
{
    t_CallGrantsLeft = grants;
    t_CallRefusals = 0;
    t_CallRefusing = true;
}

void DisarmCallRefusal() { t_CallRefusing = false; }

// Runs a call that makes one object with the refusal armed and releases what
// it made; a refused sound must hand back nothing.
template <typename Made, typename Call>
int AttemptMaking(int grants, Call call)
{
    Made* made = nullptr;
    ArmCallRefusal(grants);
    const int result = call(&made);
    DisarmCallRefusal();
    if (result == kAudioKitOk)
    {
        made->Release();
    }
    else if constexpr (std::is_same_v<Made, AudioKitSound>)
    {
        EXPECT_EQ(made, nullptr);
    }
    return result;
}

struct RefusedCallContext
{
    AudioKitSystem* system;
    const std::vector<uint8_t>* wav;
    const char* path;
};

// Each attempt makes what it needs with memory granted, arms the refusal
// with the grants given for the call under test alone, and releases all it
// made: the kit's blocks are then as before whatever the call answered.
template <uint32_t CreateMode>
int AttemptMemorySound(const RefusedCallContext& c, int grants)
{
    AudioKitCreateSoundInfo info = MemoryInfo(c.wav->size());
    return AttemptMaking<AudioKitSound>(grants, [&](AudioKitSound** sound) {
        return c.system->CreateSound(reinterpret_cast<const char*>(c.wav->data()),
                                     kAudioKitModeOpenMemory | CreateMode, &info, sound);
    });
}

int AttemptPathSound(const RefusedCallContext& c, int grants)
{
    return AttemptMaking<AudioKitSound>(grants, [&](AudioKitSound** sound) {
        return c.system->CreateSound(c.path, kAudioKitModeCreateSample, nullptr, sound);
    });
}

int AttemptChannelGroup(const RefusedCallContext& c, int grants)
{
    return AttemptMaking<AudioKitChannelGroup>(
        grants, [&](AudioKitChannelGroup** group) { return c.system->CreateChannelGroup("refused", group); });
}

int AttemptAddGroup(const RefusedCallContext& c, int grants)
{
    AudioKitChannelGroup* parent = nullptr;
    AudioKitChannelGroup* child = nullptr;
    EXPECT_EQ(c.system->CreateChannelGroup("parent", &parent), kAudioKitOk);
    EXPECT_EQ(c.system->CreateChannelGroup("child", &child), kAudioKitOk);
    ArmCallRefusal(grants);
    const int result = parent->AddGroup(child);
    DisarmCallRefusal();
    child->Release();
    parent->Release();
    return result;
}

template <int Type>
int AttemptDSPByType(const RefusedCallContext& c, int grants)
{
    return AttemptMaking<AudioKitDSP>(grants, [&](AudioKitDSP** dsp) { return c.system->CreateDSPByType(Type, dsp); });
}

int PassingRead(AudioKitDSP*, float*, float*, unsigned int, int, int) { return kAudioKitOk; }

int AttemptCustomDSP(const RefusedCallContext& c, int grants)
{
    AudioKitDSPDescription description{};
    std::strcpy(description.name, "refused");
    description.read = PassingRead;
    return AttemptMaking<AudioKitDSP>(grants,
                                      [&](AudioKitDSP** dsp) { return c.system->CreateDSP(&description, dsp); });
}

int AttemptAddDSP(const RefusedCallContext& c, int grants)
{
    AudioKitChannelGroup* group = nullptr;
    AudioKitDSP* dsp = nullptr;
    EXPECT_EQ(c.system->CreateChannelGroup("chain", &group), kAudioKitOk);
    EXPECT_EQ(c.system->CreateDSPByType(kAudioKitDSPDistortion, &dsp), kAudioKitOk);
    ArmCallRefusal(grants);
    const int result = group->AddDSP(dsp);
    DisarmCallRefusal();
    dsp->Release();
    group->Release();
    return result;
}

int AttemptReverb(const RefusedCallContext& c, int grants)
{
    return AttemptMaking<AudioKitReverb>(grants,
                                         [&](AudioKitReverb** reverb) { return c.system->CreateReverb(reverb); });
}

int AttemptInit(const RefusedCallContext& c, int grants)
{
    // A second kit, made and released here: the first stays as it is.
    AudioKitSystem* system = nullptr;
    EXPECT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
    EXPECT_EQ(system->SetOutput(kAudioKitOutputCapture), kAudioKitOk);
    ArmCallRefusal(grants);
    int result = system->Init(32, 0, nullptr);
    DisarmCallRefusal();
    if (result != kAudioKitOk)
    {
        // Refused, it is as before Init: a later one with memory works.
        EXPECT_EQ(system->Init(32, 0, nullptr), kAudioKitOk);
        std::vector<float> out(512 * 2);
        EXPECT_EQ(system->MixFrames(512, out.data()), kAudioKitOk);
    }
    EXPECT_EQ(system->Release(), kAudioKitOk);
    (void)c;
    return result;
}

// A custom unit on the master group whose read releases what its user data
// names, as a callback of the engine's may do during a block.
struct ReleaseDuringBlock
{
    AudioKitSound* sound = nullptr;
    AudioKitChannelGroup* group = nullptr;
};

int ReleasingRead(AudioKitDSP* dsp, float*, float*, unsigned int, int, int)
{
    void* data = nullptr;
    dsp->GetUserData(&data);
    auto* what = static_cast<ReleaseDuringBlock*>(data);
    if (what->sound)
        what->sound->Release();
    if (what->group)
        what->group->Release();
    what->sound = nullptr;
    what->group = nullptr;
    return kAudioKitOk;
}

int MixWithReleasingUnit(const RefusedCallContext& c, ReleaseDuringBlock& what, int grants)
{
    AudioKitDSPDescription description{};
    std::strcpy(description.name, "releasing");
    description.read = ReleasingRead;
    description.userData = &what;
    AudioKitDSP* dsp = nullptr;
    AudioKitChannelGroup* master = nullptr;
    EXPECT_EQ(c.system->CreateDSP(&description, &dsp), kAudioKitOk);
    EXPECT_EQ(c.system->GetMasterChannelGroup(&master), kAudioKitOk);
    EXPECT_EQ(master->AddDSP(dsp), kAudioKitOk);
    EXPECT_EQ(dsp->SetActive(true), kAudioKitOk);
    std::vector<float> out(512 * 2);
    ArmCallRefusal(grants);
    const int result = c.system->MixFrames(512, out.data());
    DisarmCallRefusal();
    EXPECT_EQ(what.sound, nullptr) << "the unit's read did not run";
    EXPECT_EQ(what.group, nullptr) << "the unit's read did not run";
    dsp->Release();
    return result;
}

int AttemptSoundReleasedDuringBlock(const RefusedCallContext& c, int grants)
{
    ReleaseDuringBlock what;
    AudioKitCreateSoundInfo info = MemoryInfo(c.wav->size());
    EXPECT_EQ(c.system->CreateSound(reinterpret_cast<const char*>(c.wav->data()),
                                    kAudioKitModeOpenMemory | kAudioKitModeCreateSample, &info, &what.sound),
              kAudioKitOk);
    AudioKitChannel channel;
    EXPECT_EQ(c.system->PlaySound(-1, what.sound, false, &channel), kAudioKitOk);
    return MixWithReleasingUnit(c, what, grants);
}

int AttemptGroupReleasedDuringBlock(const RefusedCallContext& c, int grants)
{
    // With a child group, which moves to the master group on the release.
    ReleaseDuringBlock what;
    AudioKitChannelGroup* child = nullptr;
    EXPECT_EQ(c.system->CreateChannelGroup("released", &what.group), kAudioKitOk);
    EXPECT_EQ(c.system->CreateChannelGroup("moved", &child), kAudioKitOk);
    EXPECT_EQ(what.group->AddGroup(child), kAudioKitOk);
    const int result = MixWithReleasingUnit(c, what, grants);
    child->Release();
    return result;
}

struct RefusedCallCase
{
    const char* name;
    int (*attempt)(const RefusedCallContext&, int grants);
};

const RefusedCallCase kRefusedCallCases[] = {
    {"sound copied from memory", AttemptMemorySound<kAudioKitModeCreateSample>},
    {"stream copied from memory", AttemptMemorySound<kAudioKitModeCreateStream>},
    {"sound from a path", AttemptPathSound},
    {"channel group", AttemptChannelGroup},
    {"group added to a group", AttemptAddGroup},
    {"low pass", AttemptDSPByType<kAudioKitDSPLowPass>},
    {"echo", AttemptDSPByType<kAudioKitDSPEcho>},
    {"chorus", AttemptDSPByType<kAudioKitDSPChorus>},
    {"reverb unit", AttemptDSPByType<kAudioKitDSPReverb>},
    {"custom unit", AttemptCustomDSP},
    {"unit added to a group", AttemptAddDSP},
    {"reverb zone", AttemptReverb},
    {"init", AttemptInit},
    {"sound released during a block", AttemptSoundReleasedDuringBlock},
    {"group released during a block", AttemptGroupReleasedDuringBlock},
};

class AudioKitRefusedCallTest : public testing::TestWithParam<RefusedCallCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(audiokit_test::InstallRefusingAllocator(RefusingCallAlloc, RefusingCallFree));
        m_Wav = OneSecondSine(440, 4410);
        ASSERT_NO_FATAL_FAILURE(m_File.Write(m_Wav));
        m_Path = m_File.Path();
    }
    void TearDown() override
    {
        DisarmCallRefusal();
        audiokit_test::RestoreKitAllocator();
    }

    std::vector<uint8_t> m_Wav;
    audiokit_test::RefusedSoundFile m_File;
    const char* m_Path = nullptr;
};
} // namespace

TEST_P(AudioKitRefusedCallTest, ARefusedCallAnswersOutOfMemoryLeavesNothingAndTheKitWorksOn)
{
    // Every block the call asks for is refused in turn (the first, then the
    // second with the first granted, ...) until the call has all it needs,
    // each time on a new kit, whose lists have not grown yet.
    constexpr int kMostGrants = 200;
    constexpr int kAllGranted = 1 << 30;
    const int descriptors = audiokit_test::RefusingTestOpenDescriptors();
    const int blocks = g_CallLiveBlocks.load();
    int result = kAudioKitErrMemory;
    for (int grants = 0; grants <= kMostGrants && result != kAudioKitOk; ++grants)
    {
        {
            CaptureKit kit;
            const RefusedCallContext context{kit.system, &m_Wav, m_Path};
            result = GetParam().attempt(context, grants);
            if (result != kAudioKitOk)
            {
                EXPECT_GT(t_CallRefusals, 0) << "failed with " << grants << " grants and nothing refused";
                EXPECT_EQ(result, kAudioKitErrMemory) << grants << " grants: " << AudioKitErrorString(result);
                // With the memory there again the same call works.
                EXPECT_EQ(GetParam().attempt(context, kAllGranted), kAudioKitOk) << "after " << grants << " grants";
            }
            // And the kit plays what it is given.
            AudioKitSound* sound = kit.Load(m_Wav);
            ASSERT_NE(sound, nullptr);
            kit.Play(sound);
            const std::vector<float> out = kit.Mix(2048);
            EXPECT_GT(Rms(out.data(), 2048, 0) + Rms(out.data(), 2048, 1), 0.01) << "after " << grants << " grants";
            sound->Release();
        }
        EXPECT_EQ(g_CallLiveBlocks.load(), blocks) << "blocks left behind with " << grants << " grants";
        EXPECT_EQ(audiokit_test::RefusingTestOpenDescriptors(), descriptors)
            << "descriptors left open with " << grants << " grants";
    }
    EXPECT_EQ(result, kAudioKitOk) << "the call never succeeded";
}

INSTANTIATE_TEST_SUITE_P(Calls, AudioKitRefusedCallTest, testing::ValuesIn(kRefusedCallCases),
                         [](const testing::TestParamInfo<RefusedCallCase>& info) {
                             return audiokit_test::RefusedCaseTestName(info.param.name);
                         });
