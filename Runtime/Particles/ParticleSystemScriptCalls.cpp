#include "Runtime/Particles/ParticleSystemScriptCalls.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Script bounds cross by address in the engine's own layout.
static_assert(sizeof(AABB) == 24, "script Bounds is centre and extents");

// The frame's particle jobs may still be writing the system on a worker:
// they finish before a script touches it. The conversion comes after the
// wait, since finishing the jobs may stop systems.
ParticleSystem& FinishedSystem(ScriptingObjectPtr self)
{
    ParticleSystem::WaitForFrameJobs();
    return *ScriptObjectToNativeOrThrow<ParticleSystem>(self);
}

int32_t ParticleSystem_get_particleCount(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(FinishedSystem(self).GetParticleCount());
}

void ParticleSystem_set_enableEmission(ScriptingObjectPtr self, bool enabled)
{
    FinishedSystem(self).SetEmissionEnabled(enabled);
}

void ParticleSystem_Internal_Play(ScriptingObjectPtr self)
{
    FinishedSystem(self).Play(true);
}

void ParticleSystem_Internal_Stop(ScriptingObjectPtr self)
{
    FinishedSystem(self).Stop();
}

void Renderer_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* bounds)
{
    Renderer& renderer = *ScriptObjectToNativeOrThrow<Renderer>(self);
    GameObject* gameObject = renderer.GetGameObjectPtr();
    *bounds = gameObject != nullptr ? CalculateGameObjectWorldAABB(*gameObject)
                                    : AABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));
}

template<class Function>
void Bind(const char* name, Function* function)
{
    RegisterInternalCall(name, function);
}
} // namespace

void RegisterParticleSystemScriptCalls()
{
    Bind("OrvelEngine.ParticleSystem::get_particleCount", &ParticleSystem_get_particleCount);
    Bind("OrvelEngine.ParticleSystem::set_enableEmission", &ParticleSystem_set_enableEmission);
    Bind("OrvelEngine.ParticleSystem::Internal_Play", &ParticleSystem_Internal_Play);
    Bind("OrvelEngine.ParticleSystem::Internal_Stop", &ParticleSystem_Internal_Stop);
    Bind("OrvelEngine.Renderer::INTERNAL_get_bounds", &Renderer_INTERNAL_get_bounds);
}
