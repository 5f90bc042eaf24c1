#pragma once
#include "Runtime/Audio/AudioFilter.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The audio code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class AudioHighPassFilter : public AudioFilter
{
    ORVEL_OBJECT_CLASS(AudioHighPassFilter, AudioFilter, 165)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioHighPassFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
