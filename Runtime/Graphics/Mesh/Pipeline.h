#pragma once
#include "Runtime/BaseObject/GameObjects.h"

// A component without fields of its own: the component's fields only, under
// its own type name, so that scenes holding one load and save it unchanged.
class Pipeline : public Component
{
    ORVEL_OBJECT_CLASS(Pipeline, Component, 17)
    ORVEL_OBJECT_TRANSFERS()
public:
    Pipeline(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
