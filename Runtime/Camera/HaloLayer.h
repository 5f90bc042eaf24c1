#pragma once
#include "Runtime/BaseObject/Behaviour.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The camera, lighting and render loop code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class HaloLayer : public Behaviour
{
    ORVEL_OBJECT_CLASS(HaloLayer, Behaviour, 125)
    ORVEL_OBJECT_TRANSFERS()
public:
    HaloLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Nothing of it runs per frame yet, so it joins no update list.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};
