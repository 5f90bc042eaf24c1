#pragma once
#include "Runtime/BaseObject/Behaviour.h"

// Abstract; no fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 2D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Joint2D : public Behaviour
{
    ORVEL_OBJECT_CLASS(Joint2D, Behaviour, 230)
    ORVEL_OBJECT_TRANSFERS()
public:
    Joint2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The library joint built again from the fields, or dropped. A joint has
    // no library joint until the joint kinds build one, so until then both
    // have nothing to do.
    virtual void RecreateJoint() {}
    virtual void DestroyJoint(bool componentIsDestroyed) {}

    // Nothing of it runs per frame yet, so it joins no update list.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};
