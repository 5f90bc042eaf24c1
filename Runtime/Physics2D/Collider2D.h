#pragma once
#include "Runtime/BaseObject/Behaviour.h"

// Abstract; no fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 2D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Collider2D : public Behaviour
{
    ORVEL_OBJECT_CLASS(Collider2D, Behaviour, 53)
    ORVEL_OBJECT_TRANSFERS()
public:
    Collider2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The shapes built again on the body they belong on now (never on
    // `excluded`), or removed. A collider has no shapes until the collider
    // kinds build them, so until then both have nothing to do.
    virtual void RecreateShapes(const class Rigidbody2D* excluded) {}
    virtual void DestroyShapes() {}

    // Nothing of it runs per frame yet, so it joins no update list.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};
