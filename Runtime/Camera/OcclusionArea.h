#pragma once
#include "Runtime/BaseObject/Component.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The camera, lighting and render loop code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class OcclusionArea : public Component
{
    ORVEL_OBJECT_CLASS(OcclusionArea, Component, 192)
    ORVEL_OBJECT_TRANSFERS()
public:
    OcclusionArea(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
