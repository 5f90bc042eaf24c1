#pragma once
#include "Runtime/Graphics/Mesh/Renderer.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The mesh and renderer code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class SkinnedMeshRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)
    ORVEL_OBJECT_TRANSFERS()
public:
    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
