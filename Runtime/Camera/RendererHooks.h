#pragma once
// What renderer kinds above the camera module plug into its frame: a step
// before the renderer update queue drains, and the batch builder of a kind
// whose runs draw together. Each hook is installed by its module at start
// and removed at its clean-up; an empty hook is skipped.
#include <cstddef>

class BaseRenderer;
class ChannelAssigns;
class Renderer;

struct RendererHooks
{
    // Before UpdateAllRenderers drains the queue (the particle jobs finish here).
    void (*beforeRendererUpdate)() = nullptr;
    // Particle system renderers (type 8): whether one may join a run, and
    // the drawing of a run of two or more.
    bool (*particleMayJoinRun)(const BaseRenderer& renderer) = nullptr;
    void (*drawParticleRun)(Renderer* const* renderers, size_t count, const ChannelAssigns& channels) = nullptr;
};

RendererHooks& GetRendererHooks();
