#pragma once
#include "Runtime/BaseObject/GameObjects.h"

// Marks where probes were placed for baking. In the player it carries only
// its enabled flag and does nothing.
class LightProbeGroup : public Behaviour
{
    ORVEL_OBJECT_CLASS(LightProbeGroup, Behaviour, 220)
    ORVEL_OBJECT_TRANSFERS()
public:
    LightProbeGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Nothing of it runs at run time.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};
