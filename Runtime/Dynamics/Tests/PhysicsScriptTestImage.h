/*
 * Starts the engine with scripting and 3D physics for tests that drive physics from script
 * classes. RegisterEngineImage fills the script image; Fixture::SetUp hands it to the runtime,
 * registers the native classes, runs their start-up and puts a physics manager in its slot. The
 * two counting scripts keep what they hear in static lists that outlive a single test, so a test
 * that counts has to clear them first. Extra script classes go into ExtraImageParts and extra
 * native ones into RegisterExtraClassCallbacks, and both must be in place before SetUp runs.
 */
#pragma once
// The engine with the script runtime and 3D physics: an engine image with the
// collider classes and the RaycastHit value type laid out as the physics
// writes it, the physics module started by its classes' start-up, its script
// calls registered, and a physics manager in slot 9.
#include <string>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/Colliders/TerrainCollider.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScriptCalls.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"

namespace PhysicsScriptTest
{
using DurnexTest::RaisedBy;
using DurnexTest::ScriptCallEntry;
// A game script that notes the trigger messages it gets, in order.
class TriggerCounter : public CommonClassesTest::EngineObjectLayout
{
public:
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> s_Heard;
        return s_Heard;
    }
    void OnTriggerEnter(Durnex::Ref<System::Object>) { Heard().push_back("OnTriggerEnter"); }
    void OnTriggerStay(Durnex::Ref<System::Object>) { Heard().push_back("OnTriggerStay"); }
    void OnTriggerExit(Durnex::Ref<System::Object>) { Heard().push_back("OnTriggerExit"); }
};

// A game script that notes the instance id of the game object each
// "OnParticleCollision" names.
class ParticleHitCounter : public CommonClassesTest::EngineObjectLayout
{
public:
    static std::vector<int32_t>& Heard()
    {
        static std::vector<int32_t> s_Heard;
        return s_Heard;
    }
    void OnParticleCollision(Durnex::Ref<System::Object> other)
    {
        auto* layout = static_cast<CommonClassesTest::EngineObjectLayout*>(other.Get());
        // A null argument is noted as 0 rather than dropped, so the list still has one entry per
        // message.
        Heard().push_back(layout != nullptr ? layout->m_InstanceID : 0);
    }
};

// More classes a test file adds to the engine image, after the others.
inline std::vector<void (*)(Durnex::Image*)>& ExtraImageParts()
{
    // One list for the whole program, built at first use. Parts stay in it after a test, so a
    // later start calls them again for its own image.
    static std::vector<void (*)(Durnex::Image*)> s_Parts;
    return s_Parts;
}

inline void RegisterEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    // RaycastHit is built further down from ScriptRaycastHit, so the common set must not bring its
    // own; the name goes in before that set is registered.
    CommonClassesTest::LeftOut().insert("OrvelEngine.RaycastHit");
    CommonClassesTest::RegisterEngineImage(image);
    Class* object = FindClass(image, "OrvelEngine", "Object");
    Class* component = FindClass(image, "OrvelEngine", "Component");
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Rigidbody", component);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "PhysicMaterial", object);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Mesh", object);
    // Made ahead of the concrete colliders, which take it as their parent.
    Class* collider = CommonClassesTest::EngineClass(image, "OrvelEngine", "Collider", component);
    for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "TerrainCollider", "WheelCollider"})
        CommonClassesTest::EngineClass(image, "OrvelEngine", name, collider);
    ClassBuilder<ScriptRaycastHit>(image, "OrvelEngine", "RaycastHit").Build();
    ClassBuilder<TriggerCounter>(image, "", "TriggerCounter")
        .Parent(FindClass(image, "OrvelEngine", "DurnexBehaviour"))
        .Method<&TriggerCounter::OnTriggerEnter>("OnTriggerEnter")
        .Method<&TriggerCounter::OnTriggerStay>("OnTriggerStay")
        .Method<&TriggerCounter::OnTriggerExit>("OnTriggerExit")
        .Build();
    ClassBuilder<ParticleHitCounter>(image, "", "ParticleHitCounter")
        .Parent(FindClass(image, "OrvelEngine", "DurnexBehaviour"))
        .Method<&ParticleHitCounter::OnParticleCollision>("OnParticleCollision")
        .Build();
    // Runs last, so a part can look up the classes made above and use them as parents.
    for (void (*part)(Durnex::Image*) : ExtraImageParts())
        part(image);
}

class Fixture : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    // Classes of the modules a test brings along.
    virtual void RegisterExtraClassCallbacks() {}
    // Does the whole start itself and does not call the base SetUp. The script image is loaded
    // before the native classes register, callbacks are added before CallAllClassRegistrations,
    // and the handler tables are built once the class inits have run. An ASSERT that fails here
    // skips the test body, but TearDown still runs.
    void SetUp() override
    {
        RuntimeInitialize();
        CommonClassesTest::ResetRecords();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineImage}}));
        DurnexTest::RegisterFixtureClasses();
        Mesh::RegisterClassCallbacks();
        Rigidbody::RegisterClassCallbacks();
        PhysicsManager::RegisterClassCallbacks();
        Collider::RegisterClassCallbacks();
        BoxCollider::RegisterClassCallbacks();
        SphereCollider::RegisterClassCallbacks();
        CapsuleCollider::RegisterClassCallbacks();
        MeshCollider::RegisterClassCallbacks();
        TerrainCollider::RegisterClassCallbacks();
        WheelCollider::RegisterClassCallbacks();
        PhysicMaterial::RegisterClassCallbacks();
        RegisterExtraClassCallbacks();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        BuildMessageHandlerTables();
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
        ASSERT_NE(m_Manager, nullptr);
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        m_Log.emplace();
        ScriptComponentTest::LoggedExceptions().clear();
        RegisterPhysicsInternalCalls();

        m_Physics = Make<PhysicsManager>();
        SetManagerInContext(kPhysicsManagerSlot, m_Physics);
        m_Physics->AwakeAfterLoad(kAwakeLoadedFromFile);
        ASSERT_NE(GetMainPhysicsScene(), nullptr);
    }
    // Goes from users to used: scene objects, the assets they may refer to, the manager, the
    // scripts. The slot is emptied before the manager is deleted, so it does not hold a dead
    // pointer.
    void TearDown() override
    {
        DeleteSceneObjects();
        for (Object* object : m_Assets)
            DeleteObject(object);
        // Swapping with an empty temporary also gives the vector's storage back, which clear()
        // would not.
        std::vector<Object*>().swap(m_Assets);
        SetManagerInContext(kPhysicsManagerSlot, nullptr);
        DeleteObject(m_Physics);
        StopScripts();
    }

    GameObject& MakeActive(const char* name, const Vector3f& position = Vector3f(0, 0, 0), int layer = 0)
    {
        GameObject& gameObject = MakeGameObject(name);
        gameObject.SetLayer(layer);
        gameObject.Activate();
        gameObject.GetTransform()->SetPosition(position);
        return gameObject;
    }
    template<class T>
    T& Add(GameObject& gameObject)
    {
        std::string error;
        // The class is found by id and comes back as a plain Component, so the cast below holds
        // only if kClassID is T's own.
        Component* component = AddComponent(gameObject, T::kClassID, nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<T*>(component);
    }
    // The fixture owns the asset and deletes it in TearDown, after the scene objects; a test that
    // deletes it too would cause a second delete.
    template<class T>
    T& MakeAsset()
    {
        T* asset = Make<T>();
        m_Assets.push_back(asset);
        return *asset;
    }

    PhysicsManager* m_Physics = nullptr;
    std::vector<Object*> m_Assets;
};
} // namespace PhysicsScriptTest
