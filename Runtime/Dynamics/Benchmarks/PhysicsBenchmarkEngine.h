#pragma once
// One engine start-up for every 3D physics benchmark of the program: the
// scene classes, the physics classes (whose start-up brings the module up), a
// physics manager, the particle system, and the script runtime with a small engine image whose
// collider classes and RaycastHit let the script calls hand hits to scripts.
#include <benchmark/benchmark.h>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScriptCalls.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace PhysicsBenchmark
{
class EngineObject : public System::Object
{
public:
    int32_t m_InstanceID;
    void* m_CachedPtr;
};

inline void RegisterEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    Class* object = ClassBuilder<EngineObject>(image, "OrvelEngine", "Object")
                        .Field("m_InstanceID", &EngineObject::m_InstanceID, {.flags = kFieldPrivate})
                        .Field("m_CachedPtr", &EngineObject::m_CachedPtr, {.flags = kFieldPrivate})
                        .Build();
    Class* component = ClassBuilder<EngineObject>(image, "OrvelEngine", "Component").Parent(object).Build();
    Class* collider = ClassBuilder<EngineObject>(image, "OrvelEngine", "Collider").Parent(component).Build();
    ClassBuilder<EngineObject>(image, "OrvelEngine", "BoxCollider").Parent(collider).Build();
    ClassBuilder<ScriptRaycastHit>(image, "OrvelEngine", "RaycastHit").Build();
}

inline void StartEngineOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    TestSupport::SetUpMemoryManager();
    RuntimeInitialize();
    StartScriptingRuntime("Benchmark Domain");
    Durnex::DeclareImage("OrvelEngine.dll", &RegisterEngineImage);
    DurnexTest::RegisterFixtureClasses();
    Rigidbody::RegisterClassCallbacks();
    PhysicsManager::RegisterClassCallbacks();
    Collider::RegisterClassCallbacks();
    BoxCollider::RegisterClassCallbacks();
    PhysicMaterial::RegisterClassCallbacks();
    SphereCollider::RegisterClassCallbacks();
    CapsuleCollider::RegisterClassCallbacks();
    ParticleSystem::RegisterClassCallbacks();
    CallAllClassRegistrations();
    InitManagerSlots();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
    {
        // The classes this small image leaves out are logged on wake-up.
        TestSupport::LogCapture quiet;
        auto* scripts = new DurnexManager(kMemManager, kCreateObjectDefault);
        scripts->GetAssemblyNames().push_back("OrvelEngine.dll");
        SetManagerInContext(kDurnexManagerSlot, scripts);
        scripts->AwakeAfterLoad(kAwakeFromCode);
    }
    RegisterPhysicsInternalCalls();
    Object* manager = CreateObjectOfClass(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    manager->ResetToDefaults();
    SetManagerInContext(kPhysicsManagerSlot, manager);
    manager->AwakeAfterLoad(kAwakeLoadedFromFile);
}

// The game objects one benchmark run puts into the main scene, destroyed when
// the run ends: every run starts from an empty scene, as its bare Bullet
// counterpart starts from a new world, whatever ran before it in the program.
class SceneObjects
{
public:
    SceneObjects() = default;
    SceneObjects(const SceneObjects&) = delete;
    SceneObjects& operator=(const SceneObjects&) = delete;
    ~SceneObjects() { Clear(); }

    void Add(GameObject& gameObject) { m_Objects.push_back(&gameObject); }
    void Clear()
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectImmediate(gameObject);
        m_Objects.clear();
    }

private:
    std::vector<GameObject*> m_Objects;
};

// Whether the main scene is empty, as a run measured against a new bare
// Bullet world needs it; a run that finds it holding objects fails.
inline bool MainSceneIsEmpty(benchmark::State& state)
{
    if (GetMainPhysicsScene()->GetActorCount() == 0)
        return true;
    state.SkipWithError("the main physics scene holds objects another benchmark left");
    return false;
}
} // namespace PhysicsBenchmark
