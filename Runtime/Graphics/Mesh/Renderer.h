#pragma once
#include "Runtime/BaseObject/Component.h"

// Abstract; no fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The mesh and renderer code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Renderer : public Component
{
    ORVEL_OBJECT_CLASS(Renderer, Component, 25)
    ORVEL_OBJECT_TRANSFERS()
public:
    Renderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
