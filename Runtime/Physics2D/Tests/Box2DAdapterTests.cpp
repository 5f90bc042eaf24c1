// The checks in front of the physics library, whose assertions would end the
// process: changes in the middle of the world's step, non-finite poses,
// velocities and damping. Each is refused with one error naming the object.
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"

namespace
{
// Tries to change the world from inside its step, as a careless contact
// callback would.
class MeddlingListener : public b2ContactListener
{
public:
    // Box2D calls this from inside b2World::Step, while the world is locked. Each of the four
    // calls goes through the adapter with the owner its error should name, and the results are
    // kept for the test to check after the step.
    void BeginContact(b2Contact* contact) override
    {
        ++contacts;
        b2Body& body = *contact->GetFixtureA()->GetBody();
        b2BodyDef definition;
        created = box2d_adapter::CreateBody(*body.GetWorld(), definition, owner);
        moved = box2d_adapter::SetTransform(body, b2Vec2(9, 9), 0.0f, owner);
        retyped = box2d_adapter::SetType(body, b2_kinematicBody, owner);
        massSet = box2d_adapter::SetMassData(body, 2.0f, b2Vec2(0, 0), 1.0f, owner);
    }
    const Object* owner = nullptr;
    int contacts = 0;
    b2Body* created = nullptr;
    // The three flags start as true, the opposite of a refusal, so they turn false only if the
    // calls ran and were refused. The body pointer starts as null, so there the contact count
    // shows that the callback ran.
    bool moved = true;
    bool retyped = true;
    bool massSet = true;
};

// Puts a fixture straight on the library body, with no collider component involved. CreateFixture
// clones the shape, so the local circle may go out of scope.
void AddCircle(b2Body& body)
{
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2FixtureDef fixture;
    fixture.shape = &circle;
    body.CreateFixture(&fixture);
}
} // namespace

TEST_F(Physics2DTest, ChangesInTheMiddleOfTheStepAreRefusedAndReported)
{
    Rigidbody2D* first = nullptr;
    Rigidbody2D* second = nullptr;
    GameObject& owner = MakeBodyObject("Meddler", Vector3f(0, 0, 0), &first);
    // The centres are 0.5 apart and the radii add up to 1, so the circles overlap and the first
    // step begins exactly one contact.
    MakeBodyObject("Other", Vector3f(0.5f, 0, 0), &second);
    AddCircle(*first->GetBody());
    AddCircle(*second->GetBody());
    MeddlingListener listener;
    listener.owner = first;
    World().SetContactListener(&listener);
    const int bodiesBefore = World().GetBodyCount();
    {
        const TestSupport::LogCapture log;
        Step();
        ASSERT_EQ(listener.contacts, 1);
        // One error for each of the listener's four calls.
        EXPECT_EQ(log.Errors().size(), 4u);
        for (const std::string& error : log.Errors())
        {
            EXPECT_NE(error.find("in the middle of its step"), std::string::npos) << error;
            EXPECT_NE(error.find(owner.GetName()), std::string::npos) << error;
        }
    }
    // The world keeps a bare pointer to its listener, so the module's own is put back before the
    // local one goes out of scope.
    World().SetContactListener(&physics2d_module::GetCollisionListener());
    EXPECT_EQ(listener.created, nullptr);
    EXPECT_FALSE(listener.moved);
    EXPECT_FALSE(listener.retyped);
    EXPECT_FALSE(listener.massSet);
    EXPECT_EQ(World().GetBodyCount(), bodiesBefore);
    EXPECT_EQ(first->GetBody()->GetType(), b2_dynamicBody);
}

TEST_F(Physics2DTest, NonFinitePosesVelocitiesAndDampingAreRefusedAndReported)
{
    Rigidbody2D* body = nullptr;
    GameObject& gameObject = MakeBodyObject("Target", Vector3f(1, 2, 0), &body);
    b2Body& simulated = *body->GetBody();
    // Each row makes one bad call. Lambdas without captures convert to plain function pointers, so
    // all fit one member type. The "too fast" rows use finite numbers (3e38 is below the float
    // maximum of about 3.4e38), so they reach the speed bound and not the finite check; the
    // damping row tests a negative value.
    const struct
    {
        const char* what;
        bool (*call)(b2Body&, const Object*);
    } calls[] = {
        {"pose", [](b2Body& b, const Object* o) { return box2d_adapter::SetTransform(b, b2Vec2(kNaN, 0), 0.0f, o); }},
        {"angle", [](b2Body& b, const Object* o) { return box2d_adapter::SetTransform(b, b2Vec2(0, 0), kNaN, o); }},
        {"velocity", [](b2Body& b, const Object* o) { return box2d_adapter::SetLinearVelocity(b, b2Vec2(0, kNaN), o); }},
        {"spin", [](b2Body& b, const Object* o) { return box2d_adapter::SetAngularVelocity(b, kNaN, o); }},
        {"velocity too fast", [](b2Body& b, const Object* o) { return box2d_adapter::SetLinearVelocity(b, b2Vec2(3e38f, 0), o); }},
        {"spin too fast", [](b2Body& b, const Object* o) { return box2d_adapter::SetAngularVelocity(b, -2e18f, o); }},
        {"damping", [](b2Body& b, const Object* o) { return box2d_adapter::SetLinearDamping(b, -1.0f, o); }},
        {"angular damping", [](b2Body& b, const Object* o) { return box2d_adapter::SetAngularDamping(b, kNaN, o); }},
        {"gravity scale", [](b2Body& b, const Object* o) { return box2d_adapter::SetGravityScale(b, kNaN, o); }},
        {"mass", [](b2Body& b, const Object* o) { return box2d_adapter::SetMassData(b, kNaN, b2Vec2(0, 0), 1.0f, o); }},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.what);
        // A new capture for each row, so the count of one belongs to this call alone.
        const TestSupport::LogCapture log;
        EXPECT_FALSE(call.call(simulated, body));
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("Target"), std::string::npos) << log.Errors()[0];
    }
    // Checked after all the rows: the body still has its starting position, zero velocity and its
    // damping of 0.05, so no refused call left a partial change.
    EXPECT_FLOAT_EQ(simulated.GetPosition().x, 1.0f);
    EXPECT_EQ(simulated.GetLinearVelocity().y, 0.0f);
    EXPECT_FLOAT_EQ(simulated.GetAngularDamping(), 0.05f);

    // A transform moved to a non-finite place leaves the body where it was.
    const TestSupport::LogCapture log;
    // This goes by way of the transform's change notice and not by a direct adapter call, and it
    // too must give a single error.
    TransformOf(gameObject).SetPosition(Vector3f(kNaN, 0, 0));
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_FLOAT_EQ(simulated.GetPosition().x, 1.0f);
    // The solver runs once more on the same body, so a bad value that had got through would reach
    // the library here.
    Step();
}
