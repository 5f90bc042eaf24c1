// Starting the kit: each step's failure report, the speaker mode choice, the
// init flags and driver data, the channel-group tree and the memory labels.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Audio/Tests/AudioTestFixture.h"
#include "Runtime/Audio/TestSupport/AudioTestSignals.h"
#include "Runtime/Core/Utilities.h"

using namespace manager_test;

namespace
{
class AudioManagerStartup : public AudioFixture
{
};

// A false result proves that all four groups are null, which is what the failure test relies on. A
// true result proves just that at least one exists. The master group is not looked at.
bool HasAnyGroup(const AudioManager& manager)
{
    return manager.GetFXIgnoreVolumeGroup() != nullptr || manager.GetFXUseVolumeGroup() != nullptr ||
           manager.GetNoFXIgnoreVolumeGroup() != nullptr || manager.GetNoFXUseVolumeGroup() != nullptr;
}
} // namespace

// A failing kit step is reported as its message followed directly by the
// kit's text, and nothing after it runs.
TEST_F(AudioManagerStartup, EachFailingStepLogsItsMessageWithTheKitTextAndStopsThere)
{
    struct Case
    {
        // Name of the kit call made to fail, which is also the trace label of the row.
        const char* operation;
        // Ends in a space because the kit's text is appended to it with nothing in between.
        const char* message;
        // Stays at 0 except in the SetDSPBufferSize row, which asks for 1024.
        int32_t dspBufferSize;
        // How far the start-up got: the system callback, then the rolloff callback.
        bool systemCallbackSet;
        // Set later than the system callback, so no row has this true with the flag above false.
        bool rolloffCallbackSet;
    };
    // The flags show the order of the steps: both are false up to SetCallback, the first turns
    // true once that call has succeeded, and both are true in the three channel-group rows.
    // Several rows share a message, so the trace label is what tells a failing row apart.
    const Case cases[] = {
        {"SystemCreate", "FMOD failed to initialize ... ", 0, false, false},
        {"GetNumDrivers", "FMOD failed to get number of drivers ... ", 0, false, false},
        {"GetDriverCaps", "FMOD failed to get driver capabilities ... ", 0, false, false},
        {"SetDSPBufferSize", "FMOD failed to set DSP Buffer size ... ", 1024, false, false},
        {"Init", "FMOD failed to initialize ... ", 0, false, false},
        {"SetStreamBufferSize", "FMOD failed to initialize ... ", 0, false, false},
        {"SetCallback", "FMOD failed to setup system callbacks ... ", 0, false, false},
        {"Set3DRolloffCallback", "FMOD failed to setup channel callbacks ... ", 0, true, false},
        {"GetMasterChannelGroup", "FMOD failed to setup channel groups ... ", 0, true, true},
        {"CreateChannelGroup", "FMOD failed to setup channel groups ... ", 0, true, true},
        {"AddGroup", "FMOD failed to setup channel groups ... ", 0, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        // Made anew in each pass and before the manager starts, so it holds the messages of this
        // start-up alone.
        TestSupport::LogCapture log;
        // The failure has to be in place before StartManager, because the whole start-up runs
        // inside that call.
        AudioKitInjectFailure(c.operation, kAudioKitErrInternal);
        AudioManagerValues values;
        values.dspBufferSize = c.dspBufferSize;
        AudioManager& manager = StartManager(values);
        // Comparing the whole list also proves that no second error follows. For the SetCallback
        // row the one entry is "FMOD failed to setup system callbacks ... " with the kit's text
        // for the code behind it.
        EXPECT_EQ(log.Errors(), std::vector<std::string>{std::string(c.message) + AudioKitErrorString(kAudioKitErrInternal)});
        EXPECT_EQ(manager.GetLastErrorCode(), kAudioKitErrInternal);
        EXPECT_EQ(manager.GetLastErrorText(), AudioKitErrorString(kAudioKitErrInternal));
        EXPECT_FALSE(HasAnyGroup(manager)) << "a failure before the end leaves no groups";
        // A start-up that fails early may leave no system to query, so the callback flags are
        // compared just when there is one.
        if (manager.GetKitSystem() != nullptr)
        {
            const AudioKitSystemState state = AudioKitGetSystemState(manager.GetKitSystem());
            EXPECT_EQ(state.hasSystemCallback, c.systemCallbackSet);
            EXPECT_EQ(state.hasRolloffCallback, c.rolloffCallbackSet);
        }
        // Stopping inside the loop gives the next row a manager that starts from nothing.
        StopManager();
    }
}

TEST_F(AudioManagerStartup, CodesAboveTheKitTableReadUnknownError)
{
    TestSupport::LogCapture log;
    // Code 96 has no text of its own in the kit's table, so the fallback text is expected both at
    // the end of the logged line and from GetLastErrorText.
    AudioKitInjectFailure("GetNumDrivers", 96);
    AudioManager& manager = StartManager();
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"FMOD failed to get number of drivers ... Unknown error."});
    EXPECT_EQ(manager.GetLastErrorText(), "Unknown error.");
}

// The capture sink's driver is stereo (2).
TEST_F(AudioManagerStartup, SpeakerModeFollowsAStereoDriverExceptForSevenPointOne)
{
    struct Case
    {
        int32_t requested;
        int expected;
    };
    // With a driver of mode 2, a request for 5 is brought down to 2, while 7 is kept although it
    // is also above the driver's mode. Requests of 2 and 1 do not exceed the driver and stay as
    // they are.
    for (const Case c : {Case{5, 2}, Case{7, 7}, Case{2, 2}, Case{1, 1}})
    {
        SCOPED_TRACE(c.requested);
        TestSupport::LogCapture log;
        AudioManagerValues values;
        values.defaultSpeakerMode = c.requested;
        AudioManager& manager = StartManager(values);
        // The driver's own mode is reported unchanged whatever the project asked for; the system
        // state on the next line carries the mode in use.
        EXPECT_EQ(manager.GetDriverSpeakerMode(), 2);
        EXPECT_EQ(AudioKitGetSystemState(manager.GetKitSystem()).speakerMode, c.expected);
        // Bringing the request down to the driver's mode is normal behaviour and logs no error,
        // unlike a mode the kit refuses.
        EXPECT_EQ(log.Errors(), std::vector<std::string>{});
        StopManager();
    }
}

TEST_F(AudioManagerStartup, ARefusedSpeakerModeFallsBackToStereo)
{
    TestSupport::LogCapture log;
    AudioManagerValues values;
    values.defaultSpeakerMode = -1;  // no layout the kit knows
    AudioManager& manager = StartManager(values);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{
                                     "FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo."});
    EXPECT_EQ(AudioKitGetSystemState(manager.GetKitSystem()).speakerMode, 2);
    // The refusal is logged as an error, yet start-up carries on to the end with the replacement
    // mode.
    EXPECT_TRUE(AudioKitGetSystemState(manager.GetKitSystem()).initialized);
}

// A DSP buffer length the kit refuses (outside 64 to 16384 samples) is a
// project setting out of range, not a kit that cannot start: start-up warns
// once, goes on with the kit's default length, and sounds play. A length the
// kit takes is kept.
TEST_F(AudioManagerStartup, ARefusedDSPBufferSizeFallsBackToTheDefaultWithOneWarning)
{
    // 22050 samples are half a second at 44100 Hz, longer than the 8192 frames mixed below, so the
    // sine does not run out during the measurement.
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 22050, 0.5));
    struct Case
    {
        int32_t requested;
        // Buffer length the kit reports after start-up, which equals the request just when the kit
        // accepts it.
        unsigned int used;
        bool warned;
    };
    // 10 lies below the lower limit, 20000 above the upper one, and -256 shows that a negative
    // setting is refused in the same way. 512 is in range, so it is kept and no warning appears.
    for (const Case c : {Case{10, 1024, true}, Case{20000, 1024, true}, Case{-256, 1024, true}, Case{512, 512, false}})
    {
        SCOPED_TRACE(c.requested);
        TestSupport::LogCapture log;
        AudioManagerValues values;
        values.dspBufferSize = c.requested;
        AudioManager& manager = StartManager(values);
        ASSERT_NE(manager.GetKitSystem(), nullptr);
        const AudioKitSystemState state = AudioKitGetSystemState(manager.GetKitSystem());
        EXPECT_TRUE(state.initialized);
        EXPECT_EQ(state.dspBufferLength, c.used);
        EXPECT_TRUE(HasAnyGroup(manager));
        // A refused length is not counted among the errors, so the single message must be found
        // through the warning count below.
        EXPECT_EQ(log.Errors(), std::vector<std::string>{});
        // Built from the row's own number and the kit's text for an invalid parameter, so the
        // warning must name the value that was refused, such as 10, and the reason.
        const std::string warning = FormatString(
            "The DSP buffer size %d of the audio settings is refused by the audio kit (%s): its default size is used instead.",
            c.requested, AudioKitErrorString(kAudioKitErrInvalidParam));
        EXPECT_EQ(log.CountMessage(warning), c.warned ? 1u : 0u);
        // The total is compared as well as the matching message, so any other entry fails the row.
        // For 512 the log stays empty and the loop below has nothing to visit.
        EXPECT_EQ(log.Entries().size(), c.warned ? 1u : 0u);
        for (const TestSupport::LoggedEntry& entry : log.Entries())
        {
            EXPECT_EQ(entry.mode, kLogModeWarning);
            // The warning carries the manager's instance ID, which links it to the object that
            // holds the setting.
            EXPECT_EQ(entry.instanceId, manager.GetInstanceID());
        }

        AudioClip& clip = NewClip();
        ASSERT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kDecompressOnLoad, 0, 0));
        AudioKitChannel channel = clip.CreateChannel();
        ASSERT_FALSE(channel.IsNull());
        channel.SetPaused(false);
        const std::vector<float> out = Mix(8192);
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. The 8192 frames hold
        // about 82 cycles, so the unfinished last cycle moves the result by far less than the
        // tolerance of 0.01.
        EXPECT_NEAR(audio_test::SideRms(out.data(), 8192, 0), 0.5 * M_SQRT1_2, 0.01) << "heard";
        channel.Stop();
        // The fixture's list is emptied before the clip is deleted by hand, so it is left with no
        // pointer to a deleted object. The channel, the clip and the manager go in that order,
        // ahead of the next start.
        m_Clips.clear();
        DeleteObject(&clip);
        StopManager();
    }
}

// Disabled audio still starts the kit, on its no-sound output: the mixer
// runs and clips get channels, but nothing reaches a device.
TEST_F(AudioManagerStartup, DisabledAudioRunsTheKitOnItsNoSoundOutput)
{
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
    // Both settings go through the same body, which shows that the output type is the one result
    // here that differs.
    for (const bool disabled : {false, true})
    {
        SCOPED_TRACE(disabled);
        AudioManagerValues values;
        values.disableAudio = disabled;
        AudioManager& manager = StartManager(values);
        const AudioKitSystemState state = AudioKitGetSystemState(manager.GetKitSystem());
        EXPECT_TRUE(state.initialized);
        // Without the disable setting, the tests get the capture output, from which Mix reads what
        // is played.
        EXPECT_EQ(state.output, disabled ? kAudioKitOutputNoSound : kAudioKitOutputCapture);
        AudioClip& clip = NewClip();
        ASSERT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kDecompressOnLoad, 0, 0));
        AudioKitChannel channel = clip.CreateChannel();
        // Holds in both passes: code that plays a clip gets a channel even with audio disabled.
        EXPECT_FALSE(channel.IsNull());
        channel.Stop();
        // The clip is not deleted here, so its sounds are released while the kit that made them is
        // still running.
        clip.ReleaseSounds();
        StopManager();
    }
}

TEST_F(AudioManagerStartup, TheProfilerArgumentInAnyCaseSetsInitFlag0x20)
{
    struct Case
    {
        // The pointers refer to string literals, which live as long as the process.
        std::vector<const char*> arguments;
        uint32_t flags;
    };
    // Letter case is ignored but the leading dash is required: "-FMODProfiler" sets the flag,
    // while "fmodprofiler" leaves the flags at 0.
    const Case cases[] = {{{"player", "-fmodprofiler"}, 0x20},
                          {{"player", "-FMODProfiler"}, 0x20},
                          {{"player", "fmodprofiler"}, 0},
                          {{"player"}, 0}};
    for (const Case& c : cases)
    {
        // The arguments are stored before the manager starts because the init flags are fixed
        // during start-up.
        StoreProcessArguments(static_cast<int>(c.arguments.size()), c.arguments.data());
        AudioManager& manager = StartManager();
        EXPECT_EQ(AudioKitGetSystemState(manager.GetKitSystem()).initFlags, c.flags) << c.arguments.back();
        // The channel count is the same in all four rows, so the argument changes the flags and
        // not the capacity.
        EXPECT_EQ(AudioKitGetSystemState(manager.GetKitSystem()).maxChannels, 100);
        StopManager();
    }
    // Process arguments outlive the test, so they are put back to none. The checks in the loop do
    // not return early, which means this line is reached even after a mismatch.
    StoreProcessArguments(0, nullptr);
}

TEST_F(AudioManagerStartup, DriverDataCategoryComesFromTheTwoPlayerSettings)
{
    struct Case
    {
        bool prepareForRecording;
        bool overrideMusic;
        int32_t category;
        uint8_t mixWithOthers;
    };
    // A static local can be used in a lambda without a capture, so the settings reader below stays
    // capture-free and can be converted to a plain function pointer.
    static Case current;
    // Recording decides first and gives category 4 whatever the music setting is. Without it,
    // overriding the music gives 2 and leaving it alone gives 1. Mixing with others is the
    // opposite of the music override in all four rows.
    for (const Case c : {Case{true, true, 4, 0}, Case{true, false, 4, 1}, Case{false, true, 2, 0}, Case{false, false, 1, 1}})
    {
        // Set before StartManager, since the reader looks at this variable when the manager asks
        // for the settings.
        current = c;
        AudioManager::SetPlayerSettingsReader([] {
            AudioPlayerSettings settings;
            settings.prepareForRecording = current.prepareForRecording;
            settings.overrideMusic = current.overrideMusic;
            return settings;
        });
        AudioManager& manager = StartManager();
        // The state hands the data out as an untyped pointer, so this cast has to name the very
        // struct the manager gave the kit. It is read before StopManager, while the system still
        // exists.
        const auto* data = static_cast<const AudioOutputDriverData*>(AudioKitGetSystemState(manager.GetKitSystem()).extraDriverData);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->sessionCategory, c.category);
        EXPECT_EQ(data->forceSpeakerOutput, 0);
        EXPECT_EQ(data->mixWithOthers, c.mixWithOthers);
        StopManager();
    }
}

TEST_F(AudioManagerStartup, KitMemoryLandsOnItsFourLabelsByType)
{
    struct Case
    {
        uint32_t type;
        MemoryLabel label;
    };
    // The two stream types share one label. The persistent bit does not change the choice, so
    // persistent sample data still counts as sample memory, and the type 0x10, which has no label
    // of its own, goes to the general one.
    const Case cases[] = {{kAudioKitMemoryNormal, kMemFMOD},           {kAudioKitMemoryStreamFile, kMemFMODStream},
                          {kAudioKitMemoryStreamDecode, kMemFMODStream}, {kAudioKitMemorySampleData, kMemFMODSample},
                          {kAudioKitMemoryDSPBuffer, kMemFMODExtraDSP},  {kAudioKitMemoryPersistent | kAudioKitMemorySampleData, kMemFMODSample},
                          {0x10, kMemFMOD}};
    for (const Case& c : cases)
        EXPECT_EQ(AudioKitMemoryLabel(c.type), c.label) << c.type;

    // Through the kit: a decoded sample is sample memory, a stream stream memory.
    AudioManager& manager = StartManager();
    // Start-up alone already allocates under the general label, before any clip exists.
    EXPECT_GT(AudioKitBytesInUse(kMemFMOD), 0u);
    // Both baselines are taken after start-up, so the differences below come from the two clips.
    const uint64_t samplesBefore = AudioKitBytesInUse(kMemFMODSample);
    const uint64_t streamsBefore = AudioKitBytesInUse(kMemFMODStream);
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
    AudioClip& sample = NewClip();
    ASSERT_TRUE(sample.InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kDecompressOnLoad, 0, 0));
    // Decompressed on load, 44100 samples of two bytes each need at least 88200 bytes. The check
    // allows more because the kit may allocate extra memory around the samples.
    EXPECT_GE(AudioKitBytesInUse(kMemFMODSample), samplesBefore + 44100 * sizeof(int16_t));
    AudioClip& stream = NewClip();
    ASSERT_TRUE(stream.InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kStreamed, 0, 0));
    EXPECT_GT(AudioKitBytesInUse(kMemFMODStream), streamsBefore);
    sample.ReleaseSounds();
    // The count must return exactly to its baseline, so a leak of any size shows. The streamed
    // clip is still loaded and must therefore hold nothing under the sample label.
    EXPECT_EQ(AudioKitBytesInUse(kMemFMODSample), samplesBefore);
    (void)manager;
}

// The global volume scales exactly the two UseVol groups, each below its
// IgnoreVol group under the master: silencing a group silences a channel
// exactly when the group is the channel's or one of its ancestors.
TEST_F(AudioManagerStartup, GroupTreeAndTheGlobalVolume)
{
    AudioManagerValues values;
    // A volume other than 1 is needed to tell the scaled groups from the unscaled ones.
    values.volume = 0.5F;
    AudioManager& manager = StartManager(values);
    AudioKitChannelGroup* master = manager.GetMasterGroup();
    AudioKitChannelGroup* fxIgnore = manager.GetFXIgnoreVolumeGroup();
    AudioKitChannelGroup* fxUse = manager.GetFXUseVolumeGroup();
    AudioKitChannelGroup* noFxIgnore = manager.GetNoFXIgnoreVolumeGroup();
    AudioKitChannelGroup* noFxUse = manager.GetNoFXUseVolumeGroup();
    // The groups are dereferenced from here on, so a missing one ends the test.
    ASSERT_TRUE(master && fxIgnore && fxUse && noFxIgnore && noFxUse);

    // The longest name, "NoFX_IgnoreVol", needs 15 bytes with its terminator.
    char name[32];
    const std::pair<AudioKitChannelGroup*, const char*> names[] = {
        {fxIgnore, "FX_IgnoreVol"}, {fxUse, "FX_UseVol"}, {noFxIgnore, "NoFX_IgnoreVol"}, {noFxUse, "NoFX_UseVol"}};
    for (const auto& [group, expected] : names)
    {
        ASSERT_EQ(group->GetName(name, sizeof(name)), kAudioKitOk);
        EXPECT_STREQ(name, expected);
    }
    float volume = 0;
    for (const auto& [group, expected] : names)
    {
        group->GetVolume(&volume);
        // GetVolume gives the group's own factor and not the product along the tree. An IgnoreVol
        // parent therefore reads 1.0 while the UseVol group below it reads 0.5.
        const bool followsVolume = group == fxUse || group == noFxUse;
        EXPECT_EQ(volume, followsVolume ? 0.5F : 1.0F) << expected;
    }

    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kDecompressOnLoad, 0, 0));
    AudioKitChannelGroup* all[] = {master, fxIgnore, fxUse, noFxIgnore, noFxUse};
    struct Route
    {
        AudioKitChannelGroup* leaf;
        // Starts with the leaf itself and ends with the master, so one search answers whether a
        // muted group lies on the channel's path.
        std::vector<AudioKitChannelGroup*> ancestry;
    };
    // The four routes, each tried with five muted groups, give 20 mixes. For fxUse, muting fxUse,
    // fxIgnore or the master must silence the channel, while muting either NoFX group must leave
    // it audible.
    const Route routes[] = {{fxUse, {fxUse, fxIgnore, master}},
                            {fxIgnore, {fxIgnore, master}},
                            {noFxUse, {noFxUse, noFxIgnore, master}},
                            {noFxIgnore, {noFxIgnore, master}}};
    for (const Route& route : routes)
    {
        for (AudioKitChannelGroup* muted : all)
        {
            // A new channel for each mix starts the clip from its beginning, so the earlier mixes
            // have no influence on this one.
            AudioKitChannel channel = clip.CreateChannel();
            ASSERT_FALSE(channel.IsNull());
            // Routing and muting both come before the channel is unpaused, so no sample is mixed
            // through another group or before the mute holds.
            channel.SetChannelGroup(route.leaf);
            muted->SetMute(true);
            channel.SetPaused(false);
            const std::vector<float> out = Mix(2048);
            // The groups are shared by all passes, so the mute is taken back right after the mix
            // and before the checks.
            muted->SetMute(false);
            channel.Stop();
            const bool silenced = std::find(route.ancestry.begin(), route.ancestry.end(), muted) != route.ancestry.end();
            const double rms = audio_test::SideRms(out.data(), 2048, 0);
            // Through a UseVol leaf the RMS is 0.5 * 0.5 / sqrt(2), about 0.177; through an
            // IgnoreVol leaf it is about 0.354. The tolerance is two percent of whichever applies.
            const double expected = (route.leaf == fxUse || route.leaf == noFxUse ? 0.5 : 1.0) * 0.5 * M_SQRT1_2;
            // Silence is compared exactly, because a muted path adds nothing at all to the mix and
            // not merely very little.
            if (silenced)
                EXPECT_EQ(rms, 0.0);
            else
                EXPECT_NEAR(rms, expected, 0.02 * expected);
        }
    }
}

TEST_F(AudioManagerStartup, ADeviceChangeTheKitCannotFollowIsLoggedWithTheKitText)
{
    AudioManager& manager = StartManager();
    // Created after start-up, so it records what the device change logs and nothing from the
    // start.
    TestSupport::LogCapture log;
    AudioKitInjectFailure("SetDriver", kAudioKitErrOutputInit);
    // The failure of SetDriver is both logged and returned to whoever raised the change.
    EXPECT_EQ(AudioKitRaiseDeviceListChanged(manager.GetKitSystem()), kAudioKitErrOutputInit);
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{
                  std::string("Default audio device was changed, but the audio system failed to initialize it (") +
                  AudioKitErrorString(kAudioKitErrOutputInit) +
                  "). This may be because the audio device that Orvel was started on and the device switched to have "
                  "different sampling rates or speaker configurations. To get sound back you can either adjust the "
                  "sampling rate on the new device (on Windows using the control panel, on Mac via the Audio MIDI Setup "
                  "application), switch back to the old device or restart Orvel."});
    // The injected failure is removed first, so that the same manager can follow the second
    // change.
    AudioKitClearInjectedFailures();
    // A second capture starts empty; the first one still holds the error from the failed change.
    TestSupport::LogCapture quiet;
    EXPECT_EQ(AudioKitRaiseDeviceListChanged(manager.GetKitSystem()), kAudioKitOk);
    EXPECT_EQ(quiet.Errors(), std::vector<std::string>{});
}

// On SDL's dummy device the manager opens the output once at start and keeps
// it through the frames' updates: the devices SDL announces when its audio
// starts are not taken for a device change the manager would follow.
TEST_F(AudioManagerStartup, TheDeviceOpensOnceAndStaysOpenThroughTheFrames)
{
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer that getenv returned. Afterwards that
    // pointer is just compared with null, to tell an unset variable from an empty one.
    const std::string saved = before != nullptr ? before : "";
    // Set before the manager starts, since SDL picks its audio driver when audio is initialized.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Asks for a real device output in place of the capture output that the other tests mix from.
    AudioManager::SetRequestedOutput(kAudioKitOutputAutoDetect);
    AudioManager& manager = StartManager();
    ASSERT_EQ(AudioKitGetSystemState(manager.GetKitSystem()).output, kAudioKitOutputDevice);
    // Twenty updates with pauses of 5 ms cover at least 100 ms, which gives SDL's announcements
    // time to arrive while the manager is updating.
    for (int frame = 0; frame < 20; ++frame)
    {
        manager.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const AudioKitSystemState state = AudioKitGetSystemState(manager.GetKitSystem());
    // The counts are totals since the start, so a device that was closed and opened again would
    // show here even if it is open now.
    EXPECT_EQ(state.outputOpens, 1u);
    EXPECT_EQ(state.outputCloses, 0u);
    // The device is closed before the environment is restored, so the variable does not change
    // under a running output.
    StopManager();
    if (before != nullptr)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
