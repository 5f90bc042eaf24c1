#pragma once
#include <cstdint>
#include <thread>
#include "Platform/AudioKit/AudioKit.h"

// Controls for tests: the kit's state as set through its operations, failures
// injected into named operations, and the device-list callback raised by hand.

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
