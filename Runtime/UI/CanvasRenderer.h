#pragma once
#include "Runtime/BaseObject/Component.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The canvas code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class CanvasRenderer : public Component
{
    ORVEL_OBJECT_CLASS(CanvasRenderer, Component, 222)
    ORVEL_OBJECT_TRANSFERS()
public:
    CanvasRenderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
