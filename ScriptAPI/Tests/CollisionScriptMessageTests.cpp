// Collision messages reaching game scripts: a ball dropped by real Bullet
// onto a static box, stepped through the player loop's physics hook; the
// scripts on both objects get the engine-made OrvelEngine.Collision as
// their side sees it.
#include <algorithm>
#include <cmath>
#include <optional>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "ScriptAPI/Collision.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Tests/PhysicsWorldScope.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace CollisionScriptMessageTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using SceneTest::S;

// SetUp passes this name both to start the engine and to install the script manager, so the two
// calls must go on agreeing on it.
constexpr const char* kCollisionImage = "CollisionScripts.dll";

::Object* NativeOf(System::Object* scriptObject)
{
    // Null in gives null out, so an absent component, such as the static ground's rigidbody, is
    // recorded as a null pointer that a test can compare.
    return scriptObject != nullptr ? static_cast<::Object*>(GetScriptObjectNativePtr(scriptObject)) : nullptr;
}

// One message as the receiving script read it from its Collision.
struct Heard
{
    ::Object* receiver;
    std::string message;
    // Stays false when the message came with a null Collision. The fields below are then not
    // filled in, so tests check this flag first.
    bool hadCollision = false;
    ::Object* rigidbody = nullptr;
    ::Object* collider = nullptr;
    ::Object* gameObject = nullptr;
    Vector3f relativeVelocity;
    // Zero or more is the length of the contact array, and -1 means the array itself was null. The
    // collider, point and normal fields below describe the first contact and are set only when
    // this is above zero.
    int32_t contactCount = 0;
    ::Object* thisCollider = nullptr;
    ::Object* otherCollider = nullptr;
    Vector3f point;
    Vector3f normal;
};

// One list shared by the script instances and the test, since the scripts have no reference to the
// fixture. It outlives each test, so the fixture clears it. Entries from both receivers lie mixed
// in order of arrival.
std::vector<Heard>& HeardMessages()
{
    static std::vector<Heard> s_Heard;
    return s_Heard;
}

// A game script noting what every 3D collision message hands it.
class CollisionNotes : public E::DurnexBehaviour
{
public:
    void OnCollisionEnter(Ref<E::Collision> collision) { Note("OnCollisionEnter", collision); }
    void OnCollisionStay(Ref<E::Collision> collision) { Note("OnCollisionStay", collision); }
    void OnCollisionExit(Ref<E::Collision> collision) { Note("OnCollisionExit", collision); }

private:
    // Copies what the Collision says into native values while the message is being handled, so
    // later checks need neither the Collision nor its contact array.
    void Note(const char* message, const Ref<E::Collision>& collision)
    {
        Heard heard;
        // The receiver is the game object and not the script component, which is what HeardBy
        // compares against.
        heard.receiver = NativeOf(get_ownerGameObject().Get());
        heard.message = message;
        if (collision)
        {
            heard.hadCollision = true;
            heard.rigidbody = NativeOf(collision->get_rigidbody().Get());
            heard.collider = NativeOf(collision->get_collider().Get());
            heard.gameObject = NativeOf(collision->get_gameObject().Get());
            const E::Vector3 relative = collision->get_relativeVelocity();
            heard.relativeVelocity = Vector3f(relative.x, relative.y, relative.z);
            Ref<Durnex::Array<E::ContactPoint>> contacts = collision->get_contacts();
            heard.contactCount = contacts ? contacts->Length() : -1;
            if (heard.contactCount > 0)
            {
                const E::ContactPoint& first = (*contacts)[0];
                heard.thisCollider = NativeOf(first.get_thisCollider().Get());
                heard.otherCollider = NativeOf(first.get_otherCollider().Get());
                heard.point = Vector3f(first.get_point().x, first.get_point().y, first.get_point().z);
                heard.normal = Vector3f(first.get_normal().x, first.get_normal().y, first.get_normal().z);
            }
        }
        // Reached for a null Collision too, so a message without its argument shows up as a failed
        // check and not as a missing message.
        HeardMessages().push_back(heard);
    }
};

void RegisterCollisionScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    // The strings are the names the script side knows the class and its handlers by. They are
    // separate from the C++ names, so renaming a handler means changing its string here on purpose
    // or not at all.
    ClassBuilder<CollisionNotes>(image, "", "CollisionNotes")
        .Parent<E::DurnexBehaviour>()
        .Method<&CollisionNotes::OnCollisionEnter>("OnCollisionEnter")
        .Method<&CollisionNotes::OnCollisionStay>("OnCollisionStay")
        .Method<&CollisionNotes::OnCollisionExit>("OnCollisionExit")
        .Build();
}

class CollisionScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A function-local static keeps its contents between tests in one process, and leftovers
        // would spoil the counts and the first-message checks.
        HeardMessages().clear();
        // A fatal failure inside StartEngine ends SetUp here. GoogleTest still runs TearDown,
        // which then finds both optionals empty and the manager pointer null.
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kCollisionImage, &RegisterCollisionScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kCollisionImage);
        m_Clock.emplace();
        m_World.emplace();
        ASSERT_NE(GetPhysicsManager(), nullptr);
    }
    void TearDown() override
    {
        // The records hold raw pointers to scene objects, so they go before the scene does.
        HeardMessages().clear();
        // Scene objects are destroyed while the physics world, clock and script manager they ran
        // under still exist. The rest is then undone in the reverse order of SetUp.
        EngineScriptStartup::DestroyScene();
        m_World.reset();
        m_Clock.reset();
        EngineScriptStartup::StopEngine(m_Manager);
    }

    // A raised script exception is reported without ending the test, so callers must check for
    // themselves that the work inside was completed.
    template<class Call>
    static void Script(Call&& call)
    {
        System::Exception* raised = DurnexTest::RaisedBy(call);
        EXPECT_EQ(raised, nullptr) << "script code raised";
    }

    // Calls the fixed-step hook directly, so the count is a number of physics steps and does not
    // depend on frames or real time.
    static void Step(int count)
    {
        for (int n = 0; n < count; ++n)
            CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    }

    // Returns copies in arrival order: front() is the receiver's first message and back() its
    // latest. Later steps may grow the shared list without disturbing a result already taken.
    static std::vector<Heard> HeardBy(::Object* receiver)
    {
        std::vector<Heard> result;
        for (const Heard& heard : HeardMessages())
            if (heard.receiver == receiver)
                result.push_back(heard);
        return result;
    }

    DurnexManager* m_Manager = nullptr;
    // Optional so that SetUp can build the clock and world after the engine has started, and
    // TearDown can drop them before it stops.
    std::optional<FakeTimeManager> m_Clock;
    std::optional<PhysicsWorldScope> m_World;
};

TEST_F(CollisionScriptTest, BothSidesOfADroppedBallGetACollisionSeenFromTheirSide)
{
    Ref<E::GameObject> ground;
    Ref<E::GameObject> ball;
    Ref<E::BoxCollider> box;
    Ref<E::SphereCollider> sphere;
    Ref<E::Rigidbody> body;
    Script([&] {
        ground = Durnex::New<E::GameObject>(S("Ground"));
        box = ground->AddComponent<E::BoxCollider>();
        // Centred on the origin, the box has its top at y = 0.5 and reaches x = 5, which leaves
        // the sliding ball room before the edge.
        box->set_size(E::Vector3{10, 1, 10});
        ground->AddComponent<CollisionNotes>();
        ball = Durnex::New<E::GameObject>(S("Ball"));
        // With radius 0.5 the ball's lowest point starts at y = 1.5, so it falls one unit before
        // it touches the top at 0.5.
        ball->get_transform()->set_position(E::Vector3{0, 2, 0});
        sphere = ball->AddComponent<E::SphereCollider>();
        sphere->set_radius(0.5F);
        body = ball->AddComponent<E::Rigidbody>();
        ball->AddComponent<CollisionNotes>();
    });
    // An exception partway through the script block would leave the later references null, and the
    // null pointers taken from them could match each other in the checks below.
    ASSERT_TRUE(ground && ball && box && sphere && body);
    ::Object* groundObject = NativeOf(ground.Get());
    ::Object* ballObject = NativeOf(ball.Get());
    ::Object* boxCollider = NativeOf(box.Get());
    ::Object* sphereCollider = NativeOf(sphere.Get());
    ::Object* ballBody = NativeOf(body.Get());
    ASSERT_NE(dynamic_cast<Rigidbody*>(ballBody), nullptr);
    // Thrown sideways: at the touch it still slides along +x over the ground.
    static_cast<Rigidbody*>(ballBody)->SetVelocity(Vector3f(3, 0, 0));

    Step(60);
    const std::vector<Heard> byBall = HeardBy(ballObject);
    const std::vector<Heard> byGround = HeardBy(groundObject);
    ASSERT_FALSE(byBall.empty());
    ASSERT_FALSE(byGround.empty());
    ASSERT_EQ(byBall.front().message, "OnCollisionEnter");
    ASSERT_EQ(byGround.front().message, "OnCollisionEnter");
    // Counts all the messages so far, stays included, so neither side may miss one that the other
    // got.
    EXPECT_EQ(byBall.size(), byGround.size()) << "each record reaches both sides";

    const Heard& seenByBall = byBall.front();
    ASSERT_TRUE(seenByBall.hadCollision);
    // A Collision describes the other object: the ball is shown the ground's parts, and the ground
    // has no rigidbody.
    EXPECT_EQ(seenByBall.rigidbody, nullptr) << "the ground is static";
    EXPECT_EQ(seenByBall.collider, boxCollider);
    EXPECT_EQ(seenByBall.gameObject, groundObject);
    ASSERT_GT(seenByBall.contactCount, 0);
    EXPECT_EQ(seenByBall.thisCollider, sphereCollider);
    EXPECT_EQ(seenByBall.otherCollider, boxCollider);
    EXPECT_NEAR(seenByBall.point.y, 0.5F, 0.05F) << "on the box's top";
    // The sign is left open here; the check from the ground's side requires the opposite one.
    EXPECT_NEAR(std::fabs(seenByBall.normal.y), 1.0F, 1e-3F);
    // As the ball sees it, the ground slides away along -x.
    EXPECT_LT(seenByBall.relativeVelocity.x, -1.0F);

    const Heard& seenByGround = byGround.front();
    ASSERT_TRUE(seenByGround.hadCollision);
    EXPECT_EQ(seenByGround.rigidbody, ballBody) << "the static side's Collision shows the body";
    EXPECT_EQ(seenByGround.collider, sphereCollider);
    EXPECT_EQ(seenByGround.gameObject, ballObject);
    ASSERT_EQ(seenByGround.contactCount, seenByBall.contactCount);
    // Within a contact, "this" means the receiver's own collider, so the pair swaps between the
    // two sides while the point stays the same.
    EXPECT_EQ(seenByGround.thisCollider, boxCollider);
    EXPECT_EQ(seenByGround.otherCollider, sphereCollider);
    EXPECT_EQ(seenByGround.point, seenByBall.point);
    EXPECT_EQ(seenByGround.normal, -seenByBall.normal);
    EXPECT_EQ(seenByGround.relativeVelocity, -seenByBall.relativeVelocity);

    // Lifted away by its Transform: the contact ends, after it started.
    Script([&] { ball->get_transform()->set_position(E::Vector3{0, 20, 0}); });
    // At y = 20 the ball is 19 units above its resting height of 1, too far to fall back within
    // three steps and start a second contact.
    Step(3);
    const std::vector<Heard> after = HeardBy(ballObject);
    ASSERT_GT(after.size(), byBall.size());
    EXPECT_EQ(after.back().message, "OnCollisionExit");
    // Counted over the whole run, so it also shows that the contact did not break and start again
    // while the ball slid.
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const Heard& h) { return h.message == "OnCollisionEnter"; }), 1);
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const Heard& h) { return h.message == "OnCollisionExit"; }), 1);
    EXPECT_EQ(HeardBy(groundObject).back().message, "OnCollisionExit");
}
} // namespace
} // namespace CollisionScriptMessageTests
