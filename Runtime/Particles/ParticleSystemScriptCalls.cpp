#include "Runtime/Particles/ParticleSystemScriptCalls.h"
#include <cstring>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptRuntimeStartCounter.h"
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

// The receiver class whose native pointer was last read through the bridge,
// per thread and runtime start: the bridge gives an engine object only for a
// receiver of the engine object layout, so a receiver of that class (nearly
// every read: script code reads the counts of systems, all of one class) has
// its native pointer read in place. A class of an earlier runtime start may
// share an address with a class of another layout, so the start counts too.
struct ReadableReceiver
{
    const void* klass = nullptr;
    uint32_t runtimeStart = 0;
};
thread_local ReadableReceiver t_CountReceiver;
const std::atomic<uint32_t>& s_RuntimeStarts = ScriptRuntimeStartCounter();

const void* ReceiverClass(ScriptingObjectPtr self)
{
    const void* klass;
    std::memcpy(&klass, reinterpret_cast<const char*>(self) + Durnex::kObjectClassOffset, sizeof(klass));
    return klass;
}

// The receiver converted through the bridge; a receiver it accepts leaves
// its class remembered.
[[gnu::noinline]] ParticleSystem& CountedSystemThroughBridge(ScriptingObjectPtr self)
{
    ParticleSystem& system = *ScriptObjectToNativeOrThrow<ParticleSystem>(self);
    t_CountReceiver = ReadableReceiver{ReceiverClass(self), s_RuntimeStarts.load(std::memory_order_relaxed)};
    return system;
}

// The count of a receiver the fast path below does not take: the frame's
// jobs finish first, then the bridge converts it (and raises for none).
// Out of line and reached by a jump, so the fast path needs no frame.
[[gnu::noinline]] int32_t CountAfterFrameJobs(ScriptingObjectPtr self)
{
    ParticleSystem::WaitForFrameJobs();
    return static_cast<int32_t>(CountedSystemThroughBridge(self).GetParticleCount());
}

// Script code polls the count every frame (to see a system run out), so
// with no frame jobs pending a receiver of the remembered class with its
// native pointer set is read in place, each check falling through to the
// next; anything else takes the path above.
int32_t ParticleSystem_get_particleCount(ScriptingObjectPtr self)
{
    if (ParticleSystem::HasFrameJobsPending() || self == nullptr) [[unlikely]]
        return CountAfterFrameJobs(self);
    // The class first: the native pointer's word exists only in objects of
    // the engine object layout.
    if ((ReceiverClass(self) == t_CountReceiver.klass) &
        (s_RuntimeStarts.load(std::memory_order_relaxed) == t_CountReceiver.runtimeStart)) [[likely]]
    {
        void* native;
        std::memcpy(&native, reinterpret_cast<const char*>(self) + Durnex::kEngineObjectNativePointerOffset,
                    sizeof(native));
        if (native != nullptr) [[likely]]
            return static_cast<int32_t>(static_cast<ParticleSystem*>(static_cast<Object*>(native))->GetParticleCount());
    }
    return CountAfterFrameJobs(self);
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
