#pragma once
#include "Runtime/Audio/AudioBehaviour.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The audio code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class AudioListener : public AudioBehaviour
{
    ORVEL_OBJECT_CLASS(AudioListener, AudioBehaviour, 81)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioListener(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
