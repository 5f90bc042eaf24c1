#pragma once
#include <cstdint>
#include <thread>
#include "Platform/AudioKit/AudioKit.h"

// The kit's inspection and fault controls: its state as set through its
// operations, failures injected into named operations, and the device-list
// callback raised by hand. Private to the kit; tests reach it through
// Platform/AudioKit/TestSupport/AudioKitTestHooks.h.

struct AudioKitSystemState
{
    bool initialized = false;
    int output = 0;                 // the output actually running after Init
    int requestedOutput = 0;
    int speakerMode = 0;
    int driver = 0;
    unsigned int dspBufferLength = 0;
    int dspBufferCount = 0;
    int maxChannels = 0;
    uint32_t initFlags = 0;
    void* extraDriverData = nullptr;
    unsigned int streamBufferSize = 0;
    uint32_t streamBufferUnit = 0;
    float dopplerScale = 0;
    float distanceFactor = 0;
    float rolloffScale = 0;
    bool hasRolloffCallback = false;
    bool hasSystemCallback = false;
    uint64_t dspClock = 0;
    int channelsPlaying = 0;
    std::thread::id mixerThread;     // the thread of the latest mix
    uint64_t mixerThreadChanges = 0; // how often the mixing thread differed from the one before
    uint64_t outputOpens = 0;        // the outputs started (the device opened, the file created, ...)
    uint64_t outputCloses = 0;       // and stopped again
};

AudioKitSystemState AudioKitGetSystemState(AudioKitSystem* system);

// From now on every call of the named operation (the method's name, e.g.
// "SetSpeakerMode", "CreateSound", "Init") answers code without effect.
void AudioKitInjectFailure(const char* operation, int code);
void AudioKitClearInjectedFailures();

// Calls the system's device-list callback with type 0 as a device change would.
int AudioKitRaiseDeviceListChanged(AudioKitSystem* system);

// Every allocation the kit made and freed (all through the memory callbacks).
struct AudioKitMemoryCounters
{
    uint64_t allocations = 0;
    uint64_t frees = 0;
    uint64_t bytesInUse = 0;
};
AudioKitMemoryCounters AudioKitGetMemoryCounters();

// What the kit holds of one channel, as set through its operations; valid is
// false for a handle that no longer names a channel.
struct AudioKitChannelState
{
    bool valid = false;
    AudioKitChannelGroup* group = nullptr;  // null: the master group
    AudioKitDSP* playedDSP = nullptr;       // the unit the channel plays as its source
    bool paused = false;
    uint32_t mode = 0;
    float volume = 0;
    float frequency = 0;
    float pan = 0;
    int priority = 0;
    bool mute = false;
    AudioKitVector position{0, 0, 0};
    AudioKitVector velocity{0, 0, 0};
    float minDistance = 0;
    float maxDistance = 0;
    float coneInside = 0;
    float coneOutside = 0;
    float coneOutsideVolume = 0;
    AudioKitVector coneOrientation{0, 0, 0};
    float spread = 0;
    float panLevel = 0;
    float dopplerLevel = 0;
    int reverbRoom = 0;
    uint64_t startClock = 0;
    double samplePosition = 0;
};
AudioKitChannelState AudioKitGetChannelState(AudioKitChannel channel);
// Sets a channel's rate as the mixer takes it, past the cap SetFrequency holds
// it to: how a rate that got by every cap is mixed.
int AudioKitForceChannelFrequency(AudioKitChannel channel, float frequency);
// The segments the channel command queue has made (in use, spare or handed back).
size_t AudioKitCommandSegments(AudioKitSystem* system);

// The group a group was added to (null for the master group or a group in no tree).
AudioKitChannelGroup* AudioKitGetGroupParent(AudioKitChannelGroup* group);
// The group whose chain holds the unit, or null.
AudioKitChannelGroup* AudioKitGetDSPGroup(AudioKitDSP* dsp);
// The units of the group's chain in processing order (at most `capacity`); the count.
int AudioKitGetGroupDSPs(AudioKitChannelGroup* group, AudioKitDSP** out, int capacity);

// The listener the kit places 3D channels against.
struct AudioKitListenerState
{
    AudioKitVector position{0, 0, 0};
    AudioKitVector velocity{0, 0, 0};
    AudioKitVector forward{0, 0, 0};
    AudioKitVector up{0, 0, 0};
};
AudioKitListenerState AudioKitGetListenerState(AudioKitSystem* system);

struct AudioKitReverbState
{
    AudioKitVector position{0, 0, 0};
    float minDistance = 0;
    float maxDistance = 0;
    bool active = false;
};
AudioKitReverbState AudioKitGetReverbState(AudioKitReverb* reverb);
// The reverb objects the system holds.
int AudioKitCountReverbs(AudioKitSystem* system);

// Where a stream's decoding stands: whether it has ended for good and the
// code its latest read answered (kAudioKitErrNotReady while it waits for
// bytes, the damage's code when damage ended it). stream is false for a sound
// decoded whole.
struct AudioKitStreamState
{
    bool stream = false;
    bool ended = false;
    int lastRead = kAudioKitOk;
};
AudioKitStreamState AudioKitGetStreamState(AudioKitSound* sound);
