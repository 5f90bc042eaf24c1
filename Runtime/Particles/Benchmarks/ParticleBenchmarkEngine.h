#pragma once
// The engine as the particle benchmarks run it, started once per process
// whichever benchmark comes first: the object and camera classes, meshes,
// particle systems and their renderer, and a physics module that only gives
// gravity.
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace ParticleBenchmark
{
class GravityPhysics : public IPhysics
{
public:
    void ApplyCapsuleHeight(CapsuleCollider&, float) override {}
    Vector3f QueryGravity() override { return Vector3f(0, -9.81F, 0); }
};

inline void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RuntimeInitialize();
    RegisterBaseObjectClasses();
    RegisterCameraClasses();
    Mesh::RegisterClassCallbacks();
    ParticleSystem::RegisterClassCallbacks();
    ParticleSystemRenderer::RegisterClassCallbacks();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
    static GravityPhysics physics;
    IPhysics::Set(&physics);
}

template<class T>
T& Create()
{
    auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->ResetToDefaults();
    return *object;
}

} // namespace ParticleBenchmark
