// The module's world and ground body, the world made anew after an unload,
// the fixed step's write-back (parents first, deep hierarchies, tilted
// transforms, non-finite bodies, collider handlers switched off, bodies that
// come and go while it runs) and the per-frame interpolation.
#include <cmath>
#include <functional>
#include <limits>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"

namespace
{
// The axis must have length 1, since nothing here normalizes it and a longer one would give a
// quaternion that is not a pure rotation. A quaternion holds the sine and cosine of half the
// angle: 90 degrees about x gives (0.7071, 0, 0, 0.7071).
Quaternionf AboutAxis(const Vector3f& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

// Invokes the callback list in which Physics2DModule::ResetWorldIfEmpty is registered, so a test
// reaches the world's reset without unloading a scene. The ground body test checks that
// registration.
void RunUnloadCallbacks()
{
    GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].Invoke();
}

// Keeps the "OnTransformChanged" masks its game object receives.
class PoseListener : public Component
{
    ORVEL_OBJECT_CLASS(PoseListener, Component, 204)
public:
    PoseListener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<PoseListener>(&ProduceObject<PoseListener>, false); }
    // The handler is registered for the class ID, not for one listener. Switching it off in the
    // message registry therefore silences all PoseListeners at once.
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnTransformChanged, &Changed, MessageIdentifier::kIntParameter);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    // One entry for each notice, in the order they came. Comparing the whole vector with an
    // expected one thus checks the number of notices as well as their bits.
    std::vector<int> masks;
    // Run after each notice is kept.
    std::function<void()> onChanged;

private:
    // The mask is kept before the callback runs, and nothing of the listener is read after the
    // callback returns, because a callback may destroy the game object that holds the listener.
    static void Changed(Object* receiver, int, MessageData& data)
    {
        PoseListener& listener = *static_cast<PoseListener*>(receiver);
        listener.masks.push_back(data.GetInt());
        if (listener.onChanged)
            listener.onChanged();
    }
};

class PoseWriteTest : public Physics2DTest
{
protected:
    // PoseListener and FakeRectTransform are known only to tests built on this fixture. A test
    // that adds either of them has to use PoseWriteTest and not plain Physics2DTest.
    void RegisterMoreClasses() override
    {
        PoseListener::RegisterClassCallbacks();
        FakeRectTransform::RegisterClassCallbacks();
    }
};
} // namespace

// Runs one step on a falling body with the listener absent, beside the rigid body or on a child,
// then checks the notices received and the world matrices of the body and the child.
TEST_F(PoseWriteTest, TheWriteBackReachesEveryOtherListenerOfTheBodyAndItsChildrenAndRefreshesTheMatrix)
{
    enum Where
    {
        kNowhere,
        kOnTheBody,
        kOnAChild,
    };
    const struct
    {
        const char* name;
        Where listener;
        std::vector<int> masks;
    } cases[] = {
        {"no other listener", kNowhere, {}},
        {"a listener beside the rigid body", kOnTheBody, {kPositionChanged | kRotationChanged}},
        {"a listener on a child", kOnAChild, {kPositionChanged | kRotationChanged | kInheritedChange}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody2D* body = nullptr;
        GameObject& faller = MakeBodyObject("Faller", Vector3f(0, 10, 0), &body);
        GameObject* child = nullptr;
        PoseListener* listener = nullptr;
        if (c.listener == kOnAChild)
        {
            child = &MakeGameObject("Child");
            TransformOf(*child).SetParent(&TransformOf(faller));
            // Added after SetParent, so the notice of the parenting itself is not among the masks.
            // Only the one from the step is expected.
            listener = &AddComponent<PoseListener>(*child);
        }
        else if (c.listener == kOnTheBody)
            listener = &AddComponent<PoseListener>(faller);
        // A cached matrix from before the step must not outlive it.
        const Vector3f before = TransformOf(faller).GetLocalToWorldMatrix().GetPosition();
        Step();
        const Vector3f after = TransformOf(faller).GetPosition();
        EXPECT_LT(after.y, before.y);
        // Compared exactly: the faller has no father, so its world matrix holds the very position
        // that was written. A matrix still cached from before the step would show the old height.
        EXPECT_EQ(TransformOf(faller).GetLocalToWorldMatrix().GetPosition().y, after.y);
        if (listener != nullptr)
        {
            // One notice carries both bits, although a body falling straight down does not turn:
            // position and rotation are written together. Two separate notices would fail here, as
            // the vector would hold two entries.
            EXPECT_EQ(listener->masks, c.masks);
        }
        // Made at the origin, so 10 below its father.
        if (child != nullptr)
        {
            EXPECT_NEAR(TransformOf(*child).GetLocalToWorldMatrix().GetPosition().y, after.y - 10.0f, 1e-5f);
        }
        DestroyGameObjectHierarchyImmediate(faller);
    }
}

// A rigid body keeps that no other component of its game object but its
// colliders (switched off while the poses are written) can hear its pose
// write; a listener that comes later, or whose handler is switched on, hears
// the next write, and the answer is kept again once it is gone.
TEST_F(PoseWriteTest, AListenerJoiningAfterTheWriteBackKeptItsAnswerHearsTheNextWrite)
{
    const int moved = kPositionChanged | kRotationChanged;
    enum Join
    {
        kAdded,
        kAppended,
        kSwitchedOn,
    };
    const struct
    {
        const char* name;
        Join join;
    } cases[] = {
        {"added with its notice", kAdded},
        {"appended without any notice", kAppended},
        {"present while its handler was switched off", kSwitchedOn},
    };
    // The switch used in the last case works on the whole class. That case turns the handler off
    // before its first step and on again when the listener joins, so it ends with the handler
    // enabled.
    MessageRegistry& registry = GetMessageRegistry();
    const int messageID = kOnTransformChanged.messageID;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody2D* body = nullptr;
        GameObject& faller = MakeBodyObject("Faller", Vector3f(0, 10, 0), &body);
        std::string error;
        // The box is a component with an interest in transform changes of its own. It must not
        // count as another listener, or the body would have to ask for the component list at each
        // write and the check after the two steps would fail.
        ASSERT_NE(::AddComponent(faller, BoxCollider2D::kClassID, nullptr, &error), nullptr) << error;
        PoseListener* listener = nullptr;
        if (c.join == kSwitchedOn)
        {
            // The handler goes off before the listener is added, so the listener is on the game
            // object during the first two steps yet hears neither of them.
            registry.SetHandlerEnabled(PoseListener::kClassID, messageID, false);
            listener = &AddComponent<PoseListener>(faller);
        }
        Step();
        Step();
        // True only in the switched-on case: a class with a handler that is merely disabled still
        // keeps the body from storing "nobody else listens". If it were stored, switching the
        // handler on would go unnoticed, as that changes nothing on the game object.
        EXPECT_TRUE(body->NeedsComponentListForPoseWrite() == (c.join == kSwitchedOn))
            << "kept only while no other component's class has a handler";
        if (c.join == kAdded)
            listener = &AddComponent<PoseListener>(faller);
        else if (c.join == kAppended)
            faller.AppendComponentEntry(&Make<PoseListener>());
        else
            registry.SetHandlerEnabled(PoseListener::kClassID, messageID, true);
        // AppendComponentEntry is not asked for the component here, so the appended listener is
        // fetched back as the last entry of the game object.
        if (listener == nullptr)
            listener = static_cast<PoseListener*>(faller.GetComponentAtIndex(faller.GetComponentCount() - 1));
        // Checked before the step: joining alone must drop the kept answer. Were it dropped only
        // during the next write, that write would still pass the new listener by.
        EXPECT_TRUE(body->NeedsComponentListForPoseWrite());
        Step();
        // Exactly one mask, from the step just taken. The two steps before the listener joined
        // have left nothing behind, also where it was present with its handler off.
        EXPECT_EQ(listener->masks, std::vector<int>{moved});
        EXPECT_EQ(TransformOf(faller).GetPosition().y, body->GetBody()->GetPosition().y);

        // Gone again: the next write keeps the answer, and the one after
        // reaches nobody else.
        DestroyObjectImmediate(listener);
        // Losing a component drops the answer too, so directly after the destroy the list is
        // needed once more. The first step looks through it and keeps the result; the second step
        // runs on the kept result and must still write the pose and refresh the matrix.
        EXPECT_TRUE(body->NeedsComponentListForPoseWrite());
        Step();
        EXPECT_FALSE(body->NeedsComponentListForPoseWrite());
        Step();
        EXPECT_EQ(TransformOf(faller).GetPosition().y, body->GetBody()->GetPosition().y);
        EXPECT_EQ(TransformOf(faller).GetLocalToWorldMatrix().GetPosition().y, body->GetBody()->GetPosition().y);
        DestroyGameObjectHierarchyImmediate(faller);
    }
}

TEST_F(PoseWriteTest, BodiesAListenerDestroysOrAddsDuringTheWriteBackAreSkippedAndWrittenFromTheNextStep)
{
    // Without gravity only the set velocities move the bodies: 10 units per second over a step of
    // 0.02 seconds is 0.2 per step, which the 0.1 bounds below rely on.
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    // Written in the order they were made: the first one's notice comes
    // before the others are reached.
    Rigidbody2D* first = nullptr;
    Rigidbody2D* doomed = nullptr;
    Rigidbody2D* last = nullptr;
    GameObject& firstObject = MakeBodyObject("First", Vector3f(0, 0, 0), &first);
    GameObject* doomedObject = &MakeBodyObject("Doomed", Vector3f(5, 0, 0), &doomed);
    GameObject& lastObject = MakeBodyObject("Last", Vector3f(10, 0, 0), &last);
    for (Rigidbody2D* body : {first, doomed, last})
        body->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 10.0f));
    Step();
    // Shows that the doomed body is written like the others while nothing interferes, so its
    // absence later comes from the listener alone.
    ASSERT_GT(TransformOf(*doomedObject).GetPosition().y, 0.1f);

    PoseListener& listener = AddComponent<PoseListener>(firstObject);
    Rigidbody2D* added = nullptr;
    GameObject* addedObject = nullptr;
    // Runs inside the write of the first body's pose, in the middle of the pass. It hears each
    // later write of that body as well, so clearing doomedObject is what limits it to acting once.
    listener.onChanged = [&] {
        if (doomedObject == nullptr)
            return;
        // The doomed body has not been reached yet in this pass. A pass that had stored its next
        // body beforehand would go on to a destroyed one.
        DestroyGameObjectHierarchyImmediate(*doomedObject);
        doomedObject = nullptr;
        addedObject = &MakeBodyObject("Added", Vector3f(20, 0, 0), &added);
        // The simulation part of this step is already over when the velocity is set, so the added
        // body first moves in the following step.
        added->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 10.0f));
    };
    const float lastBefore = TransformOf(lastObject).GetPosition().y;
    Step();
    ASSERT_EQ(doomedObject, nullptr);
    ASSERT_NE(addedObject, nullptr);
    EXPECT_GT(TransformOf(lastObject).GetPosition().y, lastBefore) << "the bodies after the destroyed one are still written";
    EXPECT_FLOAT_EQ(TransformOf(lastObject).GetPosition().y, last->GetBody()->GetPosition().y);

    Step();
    // One step after it was made the added body stands at 0.2. It is measured only here because
    // the step that made it gave it no motion.
    EXPECT_GT(TransformOf(*addedObject).GetPosition().y, 0.1f);
    EXPECT_FLOAT_EQ(TransformOf(*addedObject).GetPosition().y, added->GetBody()->GetPosition().y);
    EXPECT_FLOAT_EQ(TransformOf(lastObject).GetPosition().y, last->GetBody()->GetPosition().y);
}

// A listener of a body's own pose write may deactivate or destroy that
// body's game object, in the fixed step's write-back or in the per-frame
// interpolation: the body is left alone from then on (its memory may be
// gone) and the bodies after it are still written.
TEST_F(PoseWriteTest, ABodyTakenAwayByAListenerOfItsOwnWriteIsLeftAloneAndTheRestAreWritten)
{
    const struct
    {
        const char* name;
        bool inInterpolation;
        bool destroys;
    } cases[] = {
        {"deactivated in the write-back", false, false},
        {"destroyed in the write-back", false, true},
        {"deactivated in the interpolation", true, false},
        {"destroyed in the interpolation", true, true},
    };
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody2D* first = nullptr;
        Rigidbody2D* taken = nullptr;
        Rigidbody2D* last = nullptr;
        GameObject& firstObject = MakeBodyObject("First", Vector3f(0, 0, 0), &first);
        GameObject* takenObject = &MakeBodyObject("Taken", Vector3f(5, 0, 0), &taken);
        // Kept apart from takenObject, which the listener clears. It is null in the destroying
        // cases, so the checks on the surviving game object are skipped there and the freed one is
        // not touched.
        GameObject* const inactive = c.destroys ? nullptr : takenObject;
        GameObject& lastObject = MakeBodyObject("Last", Vector3f(10, 0, 0), &last);
        for (Rigidbody2D* body : {first, taken, last})
        {
            body->SetInterpolation(Rigidbody2D::kInterpolate);
            body->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 50.0f));
        }
        // Interpolation needs two poses. At 50 units per second these steps leave the bodies at y
        // = 1 and y = 2, the previous and the current pose.
        Step();
        Step();
        ASSERT_TRUE(last->IsPreviousPoseValid());

        PoseListener& listener = AddComponent<PoseListener>(*takenObject);
        // Nothing of the closure is read after the destroy: it goes with the listener.
        listener.onChanged = [&takenObject, destroys = c.destroys] {
            // The pointer is copied and the captured one cleared before anything else happens.
            // Deactivating or destroying the object can bring further notices to this same
            // listener, and those return at the null check.
            GameObject* target = takenObject;
            if (target == nullptr)
                return;
            takenObject = nullptr;
            if (destroys)
                DestroyGameObjectHierarchyImmediate(*target);
            else
                target->SetActive(false);
        };
        if (c.inInterpolation)
        {
            // 0.01 seconds is half of a 0.02 step, so the last body is shown at 1.5, between 1 and
            // 2. It can get there only if the pass went on after the taken body.
            m_Clock.SetTime(m_Clock.GetFixedTime() + 0.01);
            Manager().Interpolate();
            EXPECT_NEAR(TransformOf(lastObject).GetPosition().y, 1.5f, 1e-4f) << "halfway between the last two steps";
        }
        else
        {
            // The fixed step writes the simulated pose itself, even for an interpolated body, so
            // transform and body agree here without any blending.
            Step();
            EXPECT_FLOAT_EQ(TransformOf(lastObject).GetPosition().y, last->GetBody()->GetPosition().y);
        }
        EXPECT_EQ(takenObject, nullptr) << "the listener heard the write";
        // Only a deactivated body may still be looked at. The rigid body component lives on while
        // its Box2D body is gone, so GetBody() has to be null until the game object is switched on
        // again.
        if (inactive != nullptr)
        {
            EXPECT_EQ(taken->GetBody(), nullptr);
            // Back on, the body follows a move of its transform again.
            inactive->SetActive(true);
            // This move notifies the listener too, but takenObject is null by now and the callback
            // returns at once. The step after it has to find the new Box2D body at x = 20.
            TransformOf(*inactive).SetPosition(Vector3f(20, 0, 0));
            Step();
            ASSERT_NE(taken->GetBody(), nullptr);
            EXPECT_NEAR(taken->GetBody()->GetPosition().x, 20.0f, 1e-3f);
            DestroyGameObjectHierarchyImmediate(*inactive);
        }
        DestroyGameObjectHierarchyImmediate(firstObject);
        DestroyGameObjectHierarchyImmediate(lastObject);
    }
}

TEST_F(Physics2DTest, StartsWithOneStaticGroundBodyUnderDefaultGravity)
{
    b2World& world = World();
    EXPECT_EQ(world.GetGravity().x, 0.0f);
    EXPECT_FLOAT_EQ(world.GetGravity().y, -9.81f);
    EXPECT_EQ(world.GetBodyCount(), 1);
    b2Body* ground = Physics2DModule::GetGroundBody();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetType(), b2_staticBody);
    // The ground carries no user data, which means that code reading this value from an arbitrary
    // body has to cope with 0.
    EXPECT_EQ(ground->GetUserData().pointer, 0u);
    EXPECT_EQ(ground->GetPosition().x, 0.0f);
    EXPECT_EQ(ground->GetPosition().y, 0.0f);
    EXPECT_TRUE(GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].IsRegistered(&Physics2DModule::ResetWorldIfEmpty));
}

TEST_F(Physics2DTest, AnEmptyWorldIsMadeAnewWithTheSettingsGravityAndAHeldOneIsKept)
{
    m_Settings->SetGravity(Vector2f(1.0f, -2.0f));
    RunUnloadCallbacks();
    EXPECT_EQ(World().GetGravity().x, 1.0f) << "made anew";
    // The new world has its ground body already, so "empty" means one body and not none.
    EXPECT_EQ(World().GetBodyCount(), 1);

    Rigidbody2D* body = nullptr;
    MakeBodyObject("Held", Vector3f(3, 4, 0), &body);
    b2World* before = &World();
    // Set on the world directly and different from the settings' (1, -2). If the world were made
    // anew in spite of the held body, gravity x would read 1 again and not 5.
    World().SetGravity(b2Vec2(5.0f, 5.0f));
    RunUnloadCallbacks();
    EXPECT_EQ(&World(), before);
    EXPECT_EQ(World().GetGravity().x, 5.0f) << "the world holding a body stays as it is";
    EXPECT_EQ(World().GetBodyCount(), 2);
    EXPECT_EQ(body->GetBody()->GetWorld(), before);
}

// Three steps bring the parent to x = 3 and the child to (1, 1.5), since 25 * 0.02 * 3 = 1.5.
// Writing a parent moves the transforms below it, so the child has to be written afterwards to end
// at its own body's pose.
TEST_F(Physics2DTest, AMovingParentIsWrittenBeforeItsDynamicChildWhosePoseWins)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    Rigidbody2D* parent = nullptr;
    Rigidbody2D* child = nullptr;
    GameObject& parentObject = MakeBodyObject("Parent", Vector3f(0, 0, 0), &parent);
    GameObject& childObject = MakeBodyObject("Child", Vector3f(1, 0, 0), &child);
    TransformOf(childObject).SetParent(&TransformOf(parentObject));
    parent->GetBody()->SetLinearVelocity(b2Vec2(50.0f, 0.0f));
    child->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 25.0f));

    for (int i = 0; i < 3; ++i)
        Step();
    const b2Vec2 childPose = child->GetBody()->GetPosition();
    const Vector3f written = TransformOf(childObject).GetPosition();
    EXPECT_FLOAT_EQ(written.x, childPose.x) << "the parent's later write would have carried the child along";
    EXPECT_FLOAT_EQ(written.y, childPose.y);
    // The child's body must not have followed its transform while the parent was written. x is
    // still 1 after three steps, although the parent moved by 3.
    EXPECT_NEAR(childPose.x, 1.0f, 1e-4f);
    EXPECT_NEAR(childPose.y, 1.5f, 1e-3f);
    EXPECT_NEAR(TransformOf(parentObject).GetPosition().x, parent->GetBody()->GetPosition().x, 1e-5f);
}

TEST_F(Physics2DTest, ABodySeventyLevelsDeepIsWritten)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    GameObject* parent = &MakeGameObject("Level0");
    // Level0 has depth 0 and 69 more are hung below it, which puts the last one at depth 69,
    // beyond the last depth that has a list of its own.
    for (int level = 1; level < 70; ++level)
    {
        GameObject& next = MakeGameObject("Level");
        TransformOf(next).SetParent(&TransformOf(*parent));
        parent = &next;
    }
    ASSERT_EQ(TransformOf(*parent).GetDepth(), 69);
    Rigidbody2D& body = AddBody(*parent);
    EXPECT_TRUE(Manager().GetDepthList(63).First() != nullptr) << "every depth from 63 on shares the last list";
    body.GetBody()->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    // One step at 10 units per second moves the body by 0.2. A body missing from the lists would
    // leave its transform at 0 and fail the 0.1 bound.
    Step();
    EXPECT_NEAR(TransformOf(*parent).GetPosition().x, body.GetBody()->GetPosition().x, 1e-5f);
    EXPECT_GT(TransformOf(*parent).GetPosition().x, 0.1f);
}

TEST_F(Physics2DTest, ATransformTiltedAboutXKeepsItsTiltAndTakesTheBodysTwist)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    GameObject& gameObject = MakeGameObject("Tilted");
    TransformOf(gameObject).SetRotation(AboutAxis(Vector3f(1, 0, 0), 90.0f * kDegrees));
    Rigidbody2D& body = AddBody(gameObject);
    // Chosen to turn the body by 30 degrees in a single step: 30 / 0.02 is 1500 degrees per
    // second. That is less than the quarter turn to which Box2D by default limits one step.
    body.GetBody()->SetAngularVelocity(30.0f * kDegrees / 0.02f);
    Step();

    const Quaternionf rotation = TransformOf(gameObject).GetRotation();
    // The tilt alone carries local y onto world z, and a turn about world z leaves that axis where
    // it is. A write that replaced the whole rotation by the body's angle would put this vector
    // into the xy plane, with z = 0.
    const Vector3f up = RotateVectorByQuat(rotation, Vector3f(0, 1, 0));
    EXPECT_NEAR(up.z, 1.0f, 1e-4f) << "local y still points along world z";
    EXPECT_NEAR(TwistAngleOf(rotation), body.GetBody()->GetAngle(), 1e-4f);
    EXPECT_NEAR(body.GetBody()->GetAngle(), 30.0f * kDegrees, 1e-3f);
}

TEST_F(Physics2DTest, ABodyDrivenToNaNComesBackAtTheOriginAtRestSilently)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    Rigidbody2D* body = nullptr;
    GameObject& gameObject = MakeBodyObject("Runaway", Vector3f(4, 5, 7), &body);
    // A turn of one radian, so that the angle coming back as 0 is a visible change and not the
    // value the transform started with.
    TransformOf(gameObject).SetRotation(AboutAxis(Vector3f(0, 0, 1), 1.0f));
    // Past the adapter, as a solver blow-up would.
    body->GetBody()->SetLinearVelocity(b2Vec2(std::numeric_limits<float>::infinity(), 0.0f));
    // Box2D shortens a move that is too long by scaling the velocity with limit / length. For an
    // infinite velocity that is infinity times 0, a NaN, and it spreads to the position. The
    // finite spin set here shows that the reset clears healthy values as well.
    body->GetBody()->SetAngularVelocity(3.0f);

    const TestSupport::LogCapture log;
    Step();
    EXPECT_TRUE(log.Entries().empty());
    const Vector3f position = TransformOf(gameObject).GetPosition();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    // A 2D body has no depth, so the write keeps the transform's own z. Only x, y and the angle go
    // back to zero.
    EXPECT_EQ(position.z, 7.0f);
    EXPECT_NEAR(TwistAngleOf(TransformOf(gameObject).GetRotation()), 0.0f, 1e-6f);
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(body->GetBody()->GetAngularVelocity(), 0.0f);
}

TEST_F(Physics2DTest, NoColliderTransformHandlerRunsWhileThePosesAreWritten)
{
    Rigidbody2D* body = nullptr;
    GameObject& gameObject = MakeBodyObject("Faller", Vector3f(0, 10, 0), &body);
    CountingCollider2D& collider = AddComponent<CountingCollider2D>(gameObject);
    // Without this a count of zero would prove little: it shows that the transform has someone to
    // tell, so the silence during the step comes from the handlers being switched off.
    ASSERT_TRUE(TransformOf(gameObject).HasChangeInterest());
    // Anything counted while the collider was being added is cleared, and only notices from the
    // two steps could raise it again.
    collider.changes = 0;
    Step();
    Step();
    EXPECT_LT(TransformOf(gameObject).GetPosition().y, 10.0f) << "the poses were written";
    EXPECT_EQ(collider.changes, 0);
    EXPECT_TRUE(Manager().IsHandlingTransformChanges());
    // A move from outside the step has to reach the collider again, exactly once. If the handlers
    // stayed off after the write-back, colliders would no longer follow their transforms.
    TransformOf(gameObject).SetPosition(Vector3f(1, 1, 0));
    EXPECT_EQ(collider.changes, 1) << "and is on again afterwards";
}

TEST_F(Physics2DTest, AnInterpolatedBodyLagsOneStepBehind)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    Rigidbody2D* body = nullptr;
    GameObject& gameObject = MakeBodyObject("Smooth", Vector3f(0, 0, 0), &body);
    body->SetInterpolation(Rigidbody2D::kInterpolate);
    body->GetBody()->SetLinearVelocity(b2Vec2(50.0f, 0.0f));
    Step();
    Step();
    const float before = 1.0f;
    const float after = body->GetBody()->GetPosition().x;
    ASSERT_NEAR(after, 2.0f, 1e-4f);

    // The fraction is the time since the step divided by 0.02 and held between 0 and 1. With poses
    // at 1 and 2, 0.01 gives 1 + 0.5 * 1 = 1.5, while 0.5 seconds stays at 2 and a time before the
    // step stays at 1.
    const struct
    {
        double sinceStep;
        float expected;
    } frames[] = {{0.0, before}, {0.01, 1.5f}, {0.02, after}, {0.5, after}, {-1.0, before}};
    for (const auto& frame : frames)
    {
        // Only the frame time moves and no step is taken, so all five frames blend the same two
        // poses, in whatever order they come.
        m_Clock.SetTime(m_Clock.GetFixedTime() + frame.sinceStep);
        Manager().Interpolate();
        EXPECT_NEAR(TransformOf(gameObject).GetPosition().x, frame.expected, 1e-4f) << frame.sinceStep;
    }
    EXPECT_EQ(body->GetBody()->GetPosition().x, after) << "interpolation never moves the body";
}

// The opposite of the dynamic child: a kinematic body follows its transform, so the parent's write
// shifts the child's transform by 50 * 0.02 = 1, and the body goes along within the same step
// instead of at the next one.
TEST_F(Physics2DTest, AKinematicChildIsCarriedAlongByItsMovingDynamicParent)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    Rigidbody2D* parent = nullptr;
    Rigidbody2D* child = nullptr;
    GameObject& parentObject = MakeBodyObject("Parent", Vector3f(0, 0, 0), &parent);
    GameObject& childObject = MakeBodyObject("Rider", Vector3f(0, 2, 0), &child);
    child->SetIsKinematic(true);
    TransformOf(childObject).SetParent(&TransformOf(parentObject));
    parent->GetBody()->SetLinearVelocity(b2Vec2(50.0f, 0.0f));
    Step();
    EXPECT_NEAR(child->GetBody()->GetPosition().x, 1.0f, 1e-4f) << "the parent's write moved the kinematic body";
    EXPECT_NEAR(child->GetBody()->GetPosition().y, 2.0f, 1e-5f);
    EXPECT_NEAR(TransformOf(childObject).GetPosition().x, 1.0f, 1e-4f);
}

TEST_F(Physics2DTest, AnExtrapolatedBodyRunsAheadAlongItsVelocityAndSpin)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    Rigidbody2D* spinner = nullptr;
    Rigidbody2D* still = nullptr;
    GameObject& spinning = MakeBodyObject("Spinner", Vector3f(0, 0, 0), &spinner);
    GameObject& steady = MakeBodyObject("Steady", Vector3f(5, 0, 0), &still);
    for (Rigidbody2D* body : {spinner, still})
    {
        body->SetInterpolation(Rigidbody2D::kExtrapolate);
        // Drag would slow the spin during the two steps and the 0.9 degrees expected below would
        // no longer be exact. Box2D also zeroes the velocities of a body that falls asleep, which
        // the sleeping mode rules out.
        body->SetAngularDrag(0.0f);
        body->SetSleepingMode(Rigidbody2D::kNeverSleep);
    }
    spinner->GetBody()->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    spinner->GetBody()->SetAngularVelocity(90.0f * kDegrees);
    // 1e-9 radians per second is about 5.7e-8 degrees per second: not zero, but under the
    // threshold of 1e-6 below which the rotation is not extrapolated.
    still->GetBody()->SetAngularVelocity(1e-9f);
    Step();
    Step();
    const float x = spinner->GetBody()->GetPosition().x;
    const float angle = spinner->GetBody()->GetAngle();
    const float steadyAngle = TwistAngleOf(TransformOf(steady).GetRotation());

    // Extrapolation starts from the current pose: in 0.01 seconds the spinner goes 10 * 0.01 = 0.1
    // further and turns 90 * 0.01 = 0.9 degrees, with no step in between.
    m_Clock.SetTime(m_Clock.GetFixedTime() + 0.01);
    Manager().Interpolate();
    EXPECT_NEAR(TransformOf(spinning).GetPosition().x, x + 0.1f, 1e-4f);
    EXPECT_NEAR(TwistAngleOf(TransformOf(spinning).GetRotation()), angle + 0.9f * kDegrees, 1e-4f) << "keeps turning";
    // An exact comparison: the rotation has to be the one the last step wrote, not one that was
    // computed again and came out nearly the same.
    EXPECT_EQ(TwistAngleOf(TransformOf(steady).GetRotation()), steadyAngle) << "below 1e-6 degrees per second";
}

// The write-back keeps each body's transform from step to step: a rect
// transform that replaces the plain one, between the steps or from a
// listener of a body written earlier in the same step, is the one written.
TEST_F(PoseWriteTest, ATransformReplacedByARectTransformIsTheOneWritten)
{
    for (const bool duringTheWriteBack : {false, true})
    {
        SCOPED_TRACE(duringTheWriteBack ? "added during the write-back" : "added between the steps");
        m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
        Rigidbody2D* first = nullptr;
        Rigidbody2D* replaced = nullptr;
        GameObject& firstObject = MakeBodyObject("First", Vector3f(0, 0, 0), &first);
        GameObject& replacedObject = MakeBodyObject("Replaced", Vector3f(5, 0, 0), &replaced);
        for (Rigidbody2D* body : {first, replaced})
            body->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 10.0f));
        Step();
        ASSERT_FLOAT_EQ(TransformOf(replacedObject).GetPosition().y, replaced->GetBody()->GetPosition().y);

        PoseListener& listener = AddComponent<PoseListener>(firstObject);
        bool added = false;
        // Used in both rounds, called directly or from the listener. The listener hears each write
        // of the first body, so the flag keeps a second rect transform from being added in the
        // later step.
        auto addRectTransform = [&] {
            if (added)
                return;
            added = true;
            // As adding one by its class does: attached, then the one
            // transform left first.
            AddComponent<FakeRectTransform>(replacedObject);
            replacedObject.EnsureTransformFirst(false, true);
        };
        if (duringTheWriteBack)
            listener.onChanged = addRectTransform;
        else
            addRectTransform();
        // In the second round the first body's notice swaps the transform before the pass reaches
        // the replaced body. A transform looked up at the start of the pass would by then be the
        // one that was removed.
        Step();
        ASSERT_TRUE(added);
        Transform* transform = replacedObject.GetTransform();
        ASSERT_NE(transform, nullptr);
        ASSERT_EQ(transform->GetClassID(), FakeRectTransform::kClassID);
        // The rect transform and the rigid body are left.
        EXPECT_EQ(replacedObject.GetComponentCount(), 2) << "the plain transform went";
        EXPECT_FLOAT_EQ(transform->GetPosition().y, replaced->GetBody()->GetPosition().y);
        Step();
        // Three steps at 0.2 make 0.6. The bound of 0.5 lies above the 0.4 of two steps, so the
        // last step must have reached the new transform as well.
        EXPECT_GT(transform->GetPosition().y, 0.5f);
        EXPECT_FLOAT_EQ(transform->GetPosition().y, replaced->GetBody()->GetPosition().y);
        DestroyGameObjectHierarchyImmediate(firstObject);
        DestroyGameObjectHierarchyImmediate(replacedObject);
    }
}

// A listener told that the body's game object leaves its father, in the
// middle of that game object being destroyed, asks to switch it on again
// (refused: a game object being destroyed stays off). Whatever the listener
// does, the body goes with its rigid body, which reads neither the freed
// transform nor its game object again.
TEST_F(PoseWriteTest, ABodySwitchedOnAgainWhileItsGameObjectIsDestroyedGoesWithoutReadingWhatWasFreed)
{
    GameObject& root = MakeGameObject("Root");
    Rigidbody2D* body = nullptr;
    GameObject* doomed = &MakeBodyObject("Doomed", Vector3f(0, 2, 0), &body);
    // The father is needed for the case: with one, being destroyed means leaving it, and that is
    // the notice the listener waits for.
    TransformOf(*doomed).SetParent(&TransformOf(root));
    std::string error;
    Component* box = ::AddComponent(*doomed, BoxCollider2D::kClassID, nullptr, &error);
    ASSERT_NE(box, nullptr) << error;
    ASSERT_EQ(static_cast<BoxCollider2D*>(box)->GetAttachedRigidbody(), body);

    PoseListener& listener = AddComponent<PoseListener>(*doomed);
    // The captured pointer is cleared at the first notice, which both limits the callback to one
    // run and tells the test that it ran. The request to switch on is made only if the object is
    // already inactive.
    listener.onChanged = [&doomed] {
        GameObject* target = doomed;
        doomed = nullptr;
        if (target != nullptr && !target->IsActive())
            target->SetActive(true);
    };
    const int bodiesBefore = World().GetBodyCount();
    // The reference is bound before the listener sets the pointer to null, so clearing doomed in
    // the middle of the call does not change what is being destroyed.
    DestroyGameObjectHierarchyImmediate(*doomed);
    EXPECT_EQ(doomed, nullptr) << "the listener heard the leaving";
    EXPECT_EQ(World().GetBodyCount(), bodiesBefore - 1);
    // The count above shows that no body was left over or made again. This step goes through the
    // remaining bodies and would run into an entry that still pointed at the destroyed rigid body.
    Step();
    DestroyGameObjectHierarchyImmediate(root);
}
