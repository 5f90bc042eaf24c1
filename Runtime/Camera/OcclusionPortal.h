#pragma once
#include "Runtime/BaseObject/Component.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The camera, lighting and render loop code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class OcclusionPortal : public Component
{
    ORVEL_OBJECT_CLASS(OcclusionPortal, Component, 41)
    ORVEL_OBJECT_TRANSFERS()
public:
    OcclusionPortal(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
