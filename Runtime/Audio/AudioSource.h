#pragma once
#include "Runtime/Audio/AudioBehaviour.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The audio code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class AudioSource : public AudioBehaviour
{
    ORVEL_OBJECT_CLASS(AudioSource, AudioBehaviour, 82)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioSource(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
