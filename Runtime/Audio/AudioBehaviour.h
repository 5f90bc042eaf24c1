#pragma once
#include "Runtime/BaseObject/GameObjects.h"

// The abstract base of the audio source and the audio listener; it adds no
// fields of its own.
class AudioBehaviour : public Behaviour
{
    ORVEL_OBJECT_CLASS(AudioBehaviour, Behaviour, 180)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
