#pragma once
#include "Runtime/BaseObject/Behaviour.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The particle, line and trail code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class WindZone : public Behaviour
{
    ORVEL_OBJECT_CLASS(WindZone, Behaviour, 182)
    ORVEL_OBJECT_TRANSFERS()
public:
    WindZone(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Nothing of it runs per frame yet, so it joins no update list.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};
