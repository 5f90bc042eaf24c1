#pragma once
#include "Runtime/BaseObject/GameObjects.h"

// Kept for data that names it: halos draw whether or not a camera has one,
// so it has no fields and does nothing.
class HaloLayer : public Behaviour
{
    ORVEL_OBJECT_CLASS(HaloLayer, Behaviour, 125)
    ORVEL_OBJECT_TRANSFERS()
public:
    HaloLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};
