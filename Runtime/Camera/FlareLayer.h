#pragma once
#include "Runtime/BaseObject/GameObjects.h"

// Marks its game object's camera as one that fades and draws lens flares.
class FlareLayer : public Behaviour
{
    ORVEL_OBJECT_CLASS(FlareLayer, Behaviour, 124)
    ORVEL_OBJECT_TRANSFERS()
public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;
};
