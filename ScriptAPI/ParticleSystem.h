#pragma once
#include "ScriptAPI/Component.h"

namespace OrvelEngine
{
// OrvelEngine.ParticleSystem: plays, stops and counts an effect. Every call
// lets the frame's particle jobs finish first. Playing and stopping with
// children walk the tree of systems below this one (CollectSystemTree).
class ParticleSystem : public Component
{
public:
    int32_t get_particleCount();
    void set_enableEmission(bool enabled);

    // With children.
    void Play();
    void Play(bool withChildren);
    // With children: the whole tree stops.
    void Stop();
    void Stop(bool withChildren);

    // This system, then every system below it reached through an unbroken
    // chain of game objects that carry one, depth first; null for a null or
    // destroyed root.
    static Ref<Durnex::Array<Ref<ParticleSystem>>> CollectSystemTree(Ref<ParticleSystem> root);
    // Appends the systems of the transform's children, each followed by its
    // own subtree; a child without a system hides its subtree.
    static void CollectChildSystems(Ref<Transform> transform, Ref<List<ParticleSystem>> systems);

    static void Internal_Play(Ref<ParticleSystem> system);
    static void Internal_Stop(Ref<ParticleSystem> system);
};

// ParticleSystem (after the component classes).
void RegisterParticleSystemClass(Durnex::Image* image);
} // namespace OrvelEngine
