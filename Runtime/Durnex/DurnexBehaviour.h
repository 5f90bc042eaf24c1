#pragma once
#include "Runtime/BaseObject/Behaviour.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The scripting bridge fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class DurnexBehaviour : public Behaviour
{
    ORVEL_OBJECT_CLASS(DurnexBehaviour, Behaviour, 114)
    ORVEL_OBJECT_TRANSFERS()
public:
    DurnexBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Nothing of it runs per frame yet, so it joins no update list.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};
