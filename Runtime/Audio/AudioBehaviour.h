#pragma once
#include "Runtime/BaseObject/Behaviour.h"

// Abstract; no fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The audio code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class AudioBehaviour : public Behaviour
{
    ORVEL_OBJECT_CLASS(AudioBehaviour, Behaviour, 180)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Nothing of it runs per frame yet, so it joins no update list.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};
