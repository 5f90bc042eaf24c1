#pragma once
#include "Runtime/Graphics/Mesh/Renderer.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The particle, line and trail code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class LineRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(LineRenderer, Renderer, 120)
    ORVEL_OBJECT_TRANSFERS()
public:
    LineRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
