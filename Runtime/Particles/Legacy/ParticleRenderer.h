#pragma once
#include "Runtime/Graphics/Mesh/Renderer.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The legacy particle code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class ParticleRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(ParticleRenderer, Renderer, 26)
    ORVEL_OBJECT_TRANSFERS()
public:
    ParticleRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
