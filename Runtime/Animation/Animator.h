#pragma once
#include "Runtime/BaseObject/Behaviour.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The animation code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Animator : public Behaviour
{
    ORVEL_OBJECT_CLASS(Animator, Behaviour, 95)
    ORVEL_OBJECT_TRANSFERS()
public:
    Animator(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
    // The module's start: the field renames of the runtime constants.
    static void InitializeClass();

    // Nothing of it runs per frame yet, so it joins no update list.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};
