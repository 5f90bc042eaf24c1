#pragma once
#include "Runtime/Graphics/Mesh/Renderer.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class ClothRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(ClothRenderer, Renderer, 161)
    ORVEL_OBJECT_TRANSFERS()
public:
    ClothRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
