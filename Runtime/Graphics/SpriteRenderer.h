#pragma once
#include "Runtime/Graphics/Mesh/Renderer.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The texture and sprite code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class SpriteRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(SpriteRenderer, Renderer, 212)
    ORVEL_OBJECT_TRANSFERS()
public:
    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
