// The UI manager casts its rays through the 3D physics
// layer itself: colliders in a scene, the physics module's script calls
// registered, and the kit's script calls resolving to them.
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScriptCalls.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/PlayerModules.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "TouchUI/Input/InputScriptCalls.h"
#include "TouchUI/TestSupport/KitTestInternalCalls.h"

namespace RealPhysicsRaycastTests
{
namespace
{
// Holds a physics manager that the fixture makes, installs and deletes itself, on top of the
// scripted scene. Tests build colliders with AddBox and compare what the script-side calls return
// with AsHit of the native collider.
class RealPhysicsRaycastTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        CommonClassesTest::ResetRecords();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineScriptImage}}));
        DurnexTest::RegisterFixtureClasses();
        // The physics classes register their callbacks before the registration, message and init
        // passes below, so those passes find them along with the engine's other classes.
        Rigidbody::RegisterClassCallbacks();
        PhysicsManager::RegisterClassCallbacks();
        Collider::RegisterClassCallbacks();
        BoxCollider::RegisterClassCallbacks();
        SphereCollider::RegisterClassCallbacks();
        PhysicMaterial::RegisterClassCallbacks();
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
        RegisterKitTestInternalCalls();

        // The manager is put in its context slot before it wakes, so code that looks it up through
        // the context finds it from then on.
        m_Physics = Make<PhysicsManager>();
        SetManagerInContext(kPhysicsManagerSlot, m_Physics);
        m_Physics->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    void TearDown() override
    {
        // Teardown runs backwards: the colliders go while their physics manager still exists, the
        // slot is emptied before the manager is deleted so that the context holds no dangling
        // pointer, and the script runtime stops last.
        DeleteSceneObjects();
        SetManagerInContext(kPhysicsManagerSlot, nullptr);
        DeleteObject(m_Physics);
        StopScripts();
    }

    // A box on a new active object: centred at `position`, of `size`.
    BoxCollider& AddBox(const char* name, const Vector3f& position, const Vector3f& size, int layer = 0, bool trigger = false)
    {
        GameObject& gameObject = MakeGameObject(name);
        gameObject.SetLayer(layer);
        gameObject.Activate();
        gameObject.GetTransform()->SetPosition(position);
        std::string error;
        auto* box = static_cast<BoxCollider*>(AddComponent(gameObject, BoxCollider::kClassID, nullptr, &error));
        EXPECT_NE(box, nullptr) << error;
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return *box;
    }
    static OrvelEngine::Collider* AsHit(Collider& collider)
    {
        // The script object belongs to the native collider and is made on first request only, so
        // two requests give the same pointer and tests can compare hits by address.
        return reinterpret_cast<OrvelEngine::Collider*>(GetOrCreateScriptObject(&collider));
    }
    // A ray from the UI camera's plane straight down +z through (x, y).
    static OrvelEngine::Ray Down(float x, float y) { return OrvelEngine::Ray::Make({x, y, -100.0F}, {0.0F, 0.0F, 1.0F}); }

    static constexpr float kEndless = std::numeric_limits<float>::infinity();
    PhysicsManager* m_Physics = nullptr;
};

TEST_F(RealPhysicsRaycastTest, NearestHitOnTheMaskedLayersReachesTheKitWithItsColliderAndDistance)
{
    // The box is 0.001 deep around z 0, so its near face is at -0.0005. From z -100 that is
    // 99.9995 away, within the 0.01 tolerance of 100.
    BoxCollider& thinTrigger = AddBox("button", Vector3f(0, 0, 0), Vector3f(10, 10, 0.001F), 0, true);
    BoxCollider& back = AddBox("panel", Vector3f(0, 0, 20), Vector3f(10, 10, 1), 3);

    OrvelEngine::RaycastHit hit{};
    ASSERT_TRUE(OrvelEngine::Physics::Raycast(Down(0, 0), hit, kEndless, -1)) << "an endless ray hits a thin trigger box";
    EXPECT_EQ(hit.m_Collider.Get(), AsHit(thinTrigger));
    EXPECT_NEAR(hit.m_Distance, 100.0F, 0.01F);
    EXPECT_EQ(KitInput::HitGameObject(hit),
              reinterpret_cast<OrvelEngine::GameObject*>(GetOrCreateScriptObject(&thinTrigger.GetGameObject())));

    // The mask 1 << 3 keeps layer 3 alone, so the ray passes the button on layer 0. The panel's
    // near face is at 20 - 0.5 = 19.5, which is 119.5 from the start.
    ASSERT_TRUE(OrvelEngine::Physics::Raycast(Down(0, 0), hit, kEndless, 1 << 3));
    EXPECT_EQ(hit.m_Collider.Get(), AsHit(back));
    EXPECT_NEAR(hit.m_Distance, 119.5F, 0.01F);

    // A length of 50 ends the ray at z -50, well before the first box.
    EXPECT_FALSE(OrvelEngine::Physics::Raycast(Down(0, 0), hit, 50.0F, -1)) << "a short ray";
    EXPECT_FALSE(OrvelEngine::Physics::Raycast(Down(40, 0), hit, kEndless, -1)) << "beside both boxes";
    // The hit record was filled by the earlier casts, so the null shows that a miss clears the
    // collider.
    EXPECT_EQ(hit.m_Collider.Get(), nullptr);
}

TEST_F(RealPhysicsRaycastTest, EveryHitIsCopiedOutUpToTheKitsCapacity)
{
    BoxCollider& front = AddBox("button", Vector3f(0, 0, 0), Vector3f(10, 10, 1), 0, true);
    BoxCollider& back = AddBox("panel", Vector3f(0, 0, 20), Vector3f(10, 10, 1), 3);
    AddBox("flat", Vector3f(0, 0, 40), Vector3f(0, 0, 0));

    OrvelEngine::RaycastHit hits[4] = {};
    ASSERT_EQ(KitInput::RaycastAll(Down(0, 0), kEndless, -1, hits, 4), 2) << "a zero-size box is never hit";
    // The order of the hits is left open: the index is chosen by which entry holds the front box,
    // and both entries are then checked whichever came first.
    const bool frontFirst = hits[0].m_Collider == AsHit(front);
    EXPECT_EQ(hits[frontFirst ? 0 : 1].m_Collider, AsHit(front));
    EXPECT_EQ(hits[frontFirst ? 1 : 0].m_Collider, AsHit(back));
    EXPECT_NEAR(hits[frontFirst ? 1 : 0].m_Distance, 119.5F, 0.01F);

    EXPECT_EQ(KitInput::RaycastAll(Down(0, 0), kEndless, 1 << 3, hits, 4), 1);
    EXPECT_EQ(hits[0].m_Collider, AsHit(back));
    // Two boxes lie on this ray but there is room for one, so the count returned is the number
    // written, not the number found.
    EXPECT_EQ(KitInput::RaycastAll(Down(0, 0), kEndless, -1, hits, 1), 1) << "no more than the capacity is written";
    EXPECT_EQ(KitInput::RaycastAll(Down(40, 0), kEndless, -1, hits, 4), 0);
}
} // namespace
} // namespace RealPhysicsRaycastTests
