// The 2D physics script calls through their registered native bodies, and
// the 2D messages reaching a script with its Collision2D.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Tests/Physics2DScriptTestImage.h"

// Declared at global scope so that ::Ray inside the namespace names this type. A typedef needs no
// definition of it.
struct Ray;
namespace Physics2DScriptTest
{
namespace
{
// Passed as the cast distance for an endless ray, and as the pair -kInf, kInf for a range that
// shuts nothing out.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Passed by address to the ray intersection call, so its members must keep the order and size the
// native body reads: origin first, then direction, with nothing added between them.
struct ScriptRay
{
    // Keyed in call signatures as the engine's ray it is laid out like.
    typedef ::Ray NativeValueType;

    Vector3f origin;
    Vector3f direction;
};

// These signatures are paired with call names by hand at each use, so a changed native parameter
// list has to be changed here too. Vectors and rays go by pointer, and a raycast result comes back
// through the last pointer.
typedef void InternalRaycast(Vector2f*, Vector2f*, float, int32_t, float, float, ScriptRaycastHit2D*);
typedef ScriptingArrayPtr RaycastAllCall(Vector2f*, Vector2f*, float, int32_t, float, float);
typedef int32_t RayIntersectionCall(ScriptRay*, ScriptingArrayPtr, float, int32_t);
typedef ScriptingObjectPtr OverlapCircleCall(Vector2f*, float, int32_t, float, float);
typedef ScriptingArrayPtr OverlapAreaCall(Vector2f*, Vector2f*, int32_t, float, float);
typedef bool GetBool(ScriptingObjectPtr);
typedef void SetBool(ScriptingObjectPtr, bool);
typedef ScriptingObjectPtr GetObjectCall(ScriptingObjectPtr);
typedef void SetObjectCall(ScriptingObjectPtr, ScriptingObjectPtr);
typedef void VectorCall(ScriptingObjectPtr, Vector2f*);

// The order matters: the registration test compares entry i with binding i. A call added to the
// bindings needs its name at the same position here.
const char* const kCalls[] = {
    "OrvelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast",  "OrvelEngine.Physics2D::INTERNAL_CALL_RaycastAll",
    "OrvelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc", "OrvelEngine.Physics2D::INTERNAL_CALL_OverlapCircle",
    "OrvelEngine.Physics2D::INTERNAL_CALL_OverlapAreaAll",   "OrvelEngine.Collider2D::get_isTrigger",
    "OrvelEngine.Collider2D::set_isTrigger",                 "OrvelEngine.Collider2D::get_attachedRigidbody",
    "OrvelEngine.Collider2D::get_sharedMaterial",            "OrvelEngine.Collider2D::set_sharedMaterial",
    "OrvelEngine.BoxCollider2D::INTERNAL_get_center",        "OrvelEngine.BoxCollider2D::INTERNAL_set_center",
    "OrvelEngine.BoxCollider2D::INTERNAL_get_size",          "OrvelEngine.BoxCollider2D::INTERNAL_set_size",
};

// Returns a copy of the element. The size of the native record is also used as the array stride,
// so it has to equal the element size of the script class, or each index past 0 would read from
// the wrong place.
ScriptRaycastHit2D ElementOf(ScriptingArrayPtr array, int32_t index)
{
    ScriptRaycastHit2D hit;
    std::memcpy(&hit, ScriptArrayElementAddress(array, index, sizeof(hit)), sizeof(hit));
    return hit;
}

class Physics2DScriptCallTest : public Fixture
{
protected:
    // The object gets no rigid body, so the box is a ground collider. Its default size is one
    // unit, so its faces lie half a unit from the position: a box at x 7.5 is met at x 7.
    BoxCollider2D& MakeBox(const char* name, const Vector3f& position)
    {
        return Add<BoxCollider2D>(MakeActive(name, position));
    }
};
} // namespace

TEST_F(Physics2DScriptCallTest, TheFourteenBodiesAreRegisteredUnderTheirManifestNames)
{
    // This check has to stop the test, because the loop indexes the bindings with the length of
    // kCalls.
    ASSERT_EQ(Physics2DInternalCallBindings().size(), std::size(kCalls));
    for (size_t i = 0; i < std::size(kCalls); ++i)
    {
        EXPECT_GE(FindInternalCallManifestIndex(kCalls[i]), 0) << kCalls[i];
        // Comparing the addresses shows that the name leads to this very body; finding the name in
        // the manifest alone would not reveal two swapped entries.
        EXPECT_EQ(ResolveInternalCallEntry(kCalls[i]), Physics2DInternalCallBindings()[i].function.function) << kCalls[i];
    }
}

TEST_F(Physics2DScriptCallTest, CastsGiveArraysAndRecordsOfScriptColliders)
{
    BoxCollider2D& wall = MakeBox("Wall", Vector3f(7.5f, 0, 0));
    Vector2f origin(0, 0);
    Vector2f right(1, 0);
    Vector2f up(0, 1);
    ScriptingArrayPtr none =
        ScriptCallEntry<RaycastAllCall>("OrvelEngine.Physics2D::INTERNAL_CALL_RaycastAll")(&origin, &up, kInf, -1, -kInf, kInf);
    // A cast that hits nothing still gives an array, of length 0, so a script can read its length
    // without a null check.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptArrayLength(none), 0);
    ScriptingArrayPtr hits =
        ScriptCallEntry<RaycastAllCall>("OrvelEngine.Physics2D::INTERNAL_CALL_RaycastAll")(&origin, &right, kInf, -1, -kInf, kInf);
    ASSERT_EQ(ScriptArrayLength(hits), 1);
    EXPECT_EQ(ElementOf(hits, 0).collider, GetOrCreateScriptObject(&wall));
    // With an endless ray the fraction is not scaled to 0..1 but equals the distance, here 7. With
    // a finite distance of 10 the same wall gives 0.7, as a later test checks.
    EXPECT_NEAR(ElementOf(hits, 0).fraction, 7.0f, 1e-3f);

    // A miss leaves the caller's record as it was passed.
    ScriptRaycastHit2D record;
    // A pattern other than zero makes any write visible, even one that merely clears the record on
    // a miss.
    std::memset(static_cast<void*>(&record), 0x5A, sizeof(record));
    const ScriptRaycastHit2D passed = record;
    ScriptCallEntry<InternalRaycast>("OrvelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast")(&origin, &up, kInf, -1, -kInf, kInf, &record);
    EXPECT_EQ(std::memcmp(&record, &passed, sizeof(record)), 0);
    ScriptCallEntry<InternalRaycast>("OrvelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast")(&origin, &right, kInf, -1, -kInf, kInf, &record);
    EXPECT_EQ(record.collider, GetOrCreateScriptObject(&wall));
    EXPECT_NEAR(record.distance, 7.0f, 1e-3f);
}

TEST_F(Physics2DScriptCallTest, RayIntersectionsFillOnlyWhatTheArrayHolds)
{
    // The boxes share x and y and differ only in depth, 0 to 4. A ray from z -10 therefore meets
    // all five, at distances 10 to 14, and an array of two must receive the nearest two, 10 and
    // 11, in that order.
    for (int i = 0; i < 5; ++i)
        MakeBox("Sprite", Vector3f(0, 0, static_cast<float>(i)));
    ScriptClass hitClass = FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "RaycastHit2D");
    ScriptRay ray{Vector3f(0.1f, 0.1f, -10), Vector3f(0, 0, 1)};
    ScriptingArrayPtr two = NewScriptArray(hitClass, 2);
    EXPECT_EQ(ScriptCallEntry<RayIntersectionCall>("OrvelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc")(&ray, two, kInf, -1), 2);
    EXPECT_NEAR(ElementOf(two, 0).distance, 10.0f, 1e-4f);
    EXPECT_NEAR(ElementOf(two, 1).distance, 11.0f, 1e-4f);
    EXPECT_NE(ElementOf(two, 1).collider, nullptr);
    // An empty array returns at once: not even the ray is read.
    ScriptingArrayPtr empty = NewScriptArray(hitClass, 0);
    EXPECT_EQ(ScriptCallEntry<RayIntersectionCall>("OrvelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc")(nullptr, empty, kInf, -1), 0);
}

namespace
{
// The most any of the memory manager's allocators has had in use at once.
size_t LargestAllocatorPeakForRayIntersections()
{
    // Takes the highest single peak, not a sum. Peaks do not fall when memory is freed, so a
    // scratch buffer released before the call returns still counts.
    const MemoryManager& memory = AccessMemoryManager();
    size_t peak = 0;
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        peak = std::max(peak, memory.GetAllocator(i)->PeakUsedBytes());
    for (const BaseAllocator* allocator : {memory.GetFallbackAllocator(), memory.GetThreadTempAllocator()})
    {
        // The fallback and thread temp allocators may be absent, hence the null check.
        if (allocator != nullptr)
            peak = std::max(peak, allocator->PeakUsedBytes());
    }
    return peak;
}
} // namespace

// A long array given for few hits sets aside room for the hits only, not for
// the whole array; the hits it gets back are the same.
TEST_F(Physics2DScriptCallTest, RayIntersectionsIntoALongArraySetAsideRoomOnlyForTheHits)
{
    for (int i = 0; i < 3; ++i)
        MakeBox("Sprite", Vector3f(0, 0, static_cast<float>(i)));
    ScriptClass hitClass = FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "RaycastHit2D");
    ScriptRay ray{Vector3f(0.1f, 0.1f, -10), Vector3f(0, 0, 1)};
    constexpr int32_t kLength = 1 << 20;
    ScriptingArrayPtr many = NewScriptArray(hitClass, kLength);
    // Read after the array is made, so that the array's own storage is already part of the
    // starting figure and only the call can raise it.
    const size_t peakBefore = LargestAllocatorPeakForRayIntersections();
    EXPECT_EQ(ScriptCallEntry<RayIntersectionCall>("OrvelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc")(&ray, many, kInf, -1), 3);
    // The margin is 1048576 bytes, one byte for each element of the array. Scratch records for the
    // whole length would need many times that, while three hits stay far below it.
    EXPECT_LT(LargestAllocatorPeakForRayIntersections(), peakBefore + (size_t{1} << 20))
        << "no more than a few hits' worth set aside";
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(ElementOf(many, i).distance, 10.0f + static_cast<float>(i), 1e-4f) << i;
        EXPECT_NE(ElementOf(many, i).collider, nullptr) << i;
    }
    // A new script array starts out zeroed, so a null collider in the first element after the hits
    // shows that the call wrote no further than its count.
    EXPECT_EQ(ElementOf(many, 3).collider, nullptr) << "the rest is left alone";
}

TEST_F(Physics2DScriptCallTest, ADirectionOfAnyFiniteLengthCastsAlongItself)
{
    // Lengths whose square leaves the float range, both ways, and one that
    // is itself below the smallest normal float.
    const float lengths[] = {1e20f, 3e38f, 1e-25f, 1e-40f};
    BoxCollider2D& wall = MakeBox("Wall", Vector3f(7.5f, 0, 0));
    // Placed at y 20, far from the flat ray along y 0, so the wall stays the only hit of the 2D
    // casts while the ray along z further down meets only these.
    for (int i = 0; i < 3; ++i)
        MakeBox("Sprite", Vector3f(0, 20, static_cast<float>(i)));
    ScriptClass hitClass = FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "RaycastHit2D");
    Vector2f origin(0, 0);
    for (const float length : lengths)
    {
        // Squaring 1e20 gives 1e40, beyond the float maximum of about 3.4e38, and squaring 1e-25
        // gives 1e-50, which rounds to zero. A plain normalise would divide by infinity or by
        // zero, and the cast would lose its direction.
        Vector2f right(length, 0);
        ScriptingArrayPtr hits =
            ScriptCallEntry<RaycastAllCall>("OrvelEngine.Physics2D::INTERNAL_CALL_RaycastAll")(&origin, &right, kInf, -1, -kInf, kInf);
        ASSERT_EQ(ScriptArrayLength(hits), 1) << length;
        EXPECT_EQ(ElementOf(hits, 0).collider, GetOrCreateScriptObject(&wall)) << length;
        EXPECT_NEAR(ElementOf(hits, 0).distance, 7.0f, 1e-3f) << length;
        // Cleared for each length: a miss leaves the record unwritten, so a hit from the previous
        // round must not be there to pass the checks.
        ScriptRaycastHit2D record{};
        ScriptCallEntry<InternalRaycast>("OrvelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast")(&origin, &right, 10.0f, -1, -kInf, kInf,
                                                                                                  &record);
        EXPECT_EQ(record.collider, GetOrCreateScriptObject(&wall)) << length;
        // The wall is 7 away on a ray of length 10, so the fraction is 0.7 whatever the length of
        // the direction vector.
        EXPECT_NEAR(record.fraction, 0.7f, 1e-4f) << length;

        ScriptRay ray{Vector3f(0.1f, 20.1f, -10), Vector3f(0, 0, length)};
        ScriptingArrayPtr two = NewScriptArray(hitClass, 2);
        EXPECT_EQ(ScriptCallEntry<RayIntersectionCall>("OrvelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc")(&ray, two, kInf, -1),
                  2)
            << length;
        EXPECT_NEAR(ElementOf(two, 0).distance, 10.0f, 1e-4f) << length;
        EXPECT_NEAR(ElementOf(two, 1).distance, 11.0f, 1e-4f) << length;
    }
}

TEST_F(Physics2DScriptCallTest, OverlapsGiveScriptColliders)
{
    BoxCollider2D& a = MakeBox("A", Vector3f(0, 0, 1));
    BoxCollider2D& b = MakeBox("B", Vector3f(0.5f, 0, 0));
    // The circle of radius 0.1 covers x 0.1 to 0.3, inside both A (-0.5 to 0.5) and B (0 to 1).
    // The single result must be B, whose z of 0 is lower than A's 1.
    Vector2f point(0.2f, 0);
    EXPECT_EQ(ScriptCallEntry<OverlapCircleCall>("OrvelEngine.Physics2D::INTERNAL_CALL_OverlapCircle")(&point, 0.1f, -1, -kInf, kInf),
              GetOrCreateScriptObject(&b));
    Vector2f far(50, 50);
    EXPECT_EQ(ScriptCallEntry<OverlapCircleCall>("OrvelEngine.Physics2D::INTERNAL_CALL_OverlapCircle")(&far, 0.1f, -1, -kInf, kInf), nullptr);
    Vector2f low(-1, -1);
    Vector2f high(1, 1);
    ScriptingArrayPtr found = ScriptCallEntry<OverlapAreaCall>("OrvelEngine.Physics2D::INTERNAL_CALL_OverlapAreaAll")(&low, &high, -1, -kInf, kInf);
    ASSERT_EQ(ScriptArrayLength(found), 2);
    // The array follows depth, not creation order: A was made first but lies at z 1, so it comes
    // second.
    EXPECT_EQ(GetScriptArrayRef(found, 0), GetOrCreateScriptObject(&b));
    EXPECT_EQ(GetScriptArrayRef(found, 1), GetOrCreateScriptObject(&a));
    EXPECT_EQ(ScriptArrayLength(ScriptCallEntry<OverlapAreaCall>("OrvelEngine.Physics2D::INTERNAL_CALL_OverlapAreaAll")(&far, &far, -1, -kInf, kInf)), 0);
}

TEST_F(Physics2DScriptCallTest, ColliderPropertiesAndWrongReceivers)
{
    BoxCollider2D& box = MakeBox("Box", Vector3f(0, 0, 0));
    ScriptingObjectPtr self = GetOrCreateScriptObject(&box);
    Vector2f size(0, 5);
    ScriptCallEntry<VectorCall>("OrvelEngine.BoxCollider2D::INTERNAL_set_size")(self, &size);
    Vector2f read(-1, -1);
    ScriptCallEntry<VectorCall>("OrvelEngine.BoxCollider2D::INTERNAL_get_size")(self, &read);
    // Each component is held to the minimum by itself: the zero width becomes 0.0001 while the
    // height stays 5. The starting -1 values would show a getter that wrote nothing.
    EXPECT_EQ(read, Vector2f(0.0001f, 5.0f));
    // The stored size is valid, yet a box this thin gets no fixture. Code that uses the fixture
    // list must expect it to be empty.
    EXPECT_EQ(box.GetFixtures().size(), 0u);
    // Brings the fixture back; the sensor check and the material check below both read the first
    // entry.
    size = Vector2f(1, 1);
    ScriptCallEntry<VectorCall>("OrvelEngine.BoxCollider2D::INTERNAL_set_size")(self, &size);
    Vector2f center(1, 2);
    ScriptCallEntry<VectorCall>("OrvelEngine.BoxCollider2D::INTERNAL_set_center")(self, &center);
    ScriptCallEntry<VectorCall>("OrvelEngine.BoxCollider2D::INTERNAL_get_center")(self, &read);
    EXPECT_EQ(read, Vector2f(1, 2));

    ScriptCallEntry<SetBool>("OrvelEngine.Collider2D::set_isTrigger")(self, true);
    EXPECT_TRUE(ScriptCallEntry<GetBool>("OrvelEngine.Collider2D::get_isTrigger")(self));
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_TRUE(box.GetFixtures()[0]->IsSensor());

    // A ground collider has no rigid body; a kinematic one's is its.
    EXPECT_EQ(ScriptCallEntry<GetObjectCall>("OrvelEngine.Collider2D::get_attachedRigidbody")(self), nullptr);
    GameObject& mover = MakeActive("Mover");
    Rigidbody2D& body = Add<Rigidbody2D>(mover);
    body.SetIsKinematic(true);
    CircleCollider2D& circle = Add<CircleCollider2D>(mover);
    EXPECT_EQ(ScriptCallEntry<GetObjectCall>("OrvelEngine.Collider2D::get_attachedRigidbody")(GetOrCreateScriptObject(&circle)),
              GetOrCreateScriptObject(&body));

    // The material: stored, no rebuild.
    PhysicsMaterial2D* material = Make<PhysicsMaterial2D>();
    m_Assets.push_back(material);
    const b2Fixture* fixture = box.GetFixtures()[0];
    ScriptCallEntry<SetObjectCall>("OrvelEngine.Collider2D::set_sharedMaterial")(self, GetOrCreateScriptObject(material));
    EXPECT_EQ(ScriptCallEntry<GetObjectCall>("OrvelEngine.Collider2D::get_sharedMaterial")(self), GetOrCreateScriptObject(material));
    // The same fixture pointer before and after shows that setting the material did not rebuild
    // the shape.
    EXPECT_EQ(box.GetFixtures()[0], fixture);
    ScriptCallEntry<SetObjectCall>("OrvelEngine.Collider2D::set_sharedMaterial")(self, nullptr);
    EXPECT_EQ(ScriptCallEntry<GetObjectCall>("OrvelEngine.Collider2D::get_sharedMaterial")(self), nullptr);

    // Null, a rigid body, a circle for a box call: the null-reference exception, nothing done.
    const struct
    {
        const char* name;
        ScriptingObjectPtr receiver;
    } wrong[] = {{"null", nullptr}, {"rigid body", GetOrCreateScriptObject(&body)}};
    for (const auto& c : wrong)
    {
        // The call runs inside RaisedBy, which hands the script exception back so its class can be
        // checked. A null result means nothing was raised.
        System::Exception* raised = RaisedBy([&] { ScriptCallEntry<GetBool>("OrvelEngine.Collider2D::get_isTrigger")(c.receiver); });
        ASSERT_NE(raised, nullptr) << c.name;
        EXPECT_STREQ(ScriptClassName(ScriptObjectClass(reinterpret_cast<ScriptingObjectPtr>(raised))), "NullReferenceException");
    }
    Vector2f other(3, 3);
    // A circle is a Collider2D too, so the box setter has to check for the exact kind of collider,
    // not just the shared base.
    EXPECT_NE(RaisedBy([&] { ScriptCallEntry<VectorCall>("OrvelEngine.BoxCollider2D::INTERNAL_set_size")(GetOrCreateScriptObject(&circle), &other); }),
              nullptr);
    EXPECT_EQ(box.GetSize(), Vector2f(1, 1));
}

// A size or centre that is not finite would leave the box without a shape:
// refused, the box as it was.
TEST_F(Physics2DScriptCallTest, ABoxSizeOrCenterThatIsNotFiniteIsRefusedAndTheBoxKeepsItsShape)
{
    constexpr float kBoxNaN = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* property;
        const char* setter;
        const char* getter;
        const char* message;
        // Set before any bad value is tried, and differs from the default, so a refusal that reset
        // the property would be noticed.
        Vector2f kept;
    } properties[] = {
        {"size", "OrvelEngine.BoxCollider2D::INTERNAL_set_size", "OrvelEngine.BoxCollider2D::INTERNAL_get_size",
         "BoxCollider2D size must be a finite vector; the old size is kept.", Vector2f(2, 3)},
        {"center", "OrvelEngine.BoxCollider2D::INTERNAL_set_center", "OrvelEngine.BoxCollider2D::INTERNAL_get_center",
         "BoxCollider2D center must be a finite vector; the old center is kept.", Vector2f(0.5f, -1)},
    };
    // Puts each bad value in one component at a time, so a check that looks at only x or only y
    // fails here; the last entry spoils both.
    const Vector2f bad[] = {{kBoxNaN, 1}, {1, kBoxNaN}, {kInf, 1}, {1, kInf}, {-kInf, 1}, {1, -kInf}, {kBoxNaN, kInf}};
    for (const auto& p : properties)
    {
        BoxCollider2D& box = MakeBox(p.property, Vector3f(0, 0, 0));
        ScriptingObjectPtr self = GetOrCreateScriptObject(&box);
        Vector2f kept = p.kept;
        ScriptCallEntry<VectorCall>(p.setter)(self, &kept);
        ASSERT_EQ(box.GetFixtures().size(), 1u) << p.property;
        // Kept to compare identity: a rebuild would also leave one fixture, so the count alone
        // could not rule it out.
        const b2Fixture* fixture = box.GetFixtures()[0];
        for (Vector2f value : bad)
        {
            // A new capture for every value, so exactly one error must belong to each refusal and
            // none can carry over from the one before.
            const TestSupport::LogCapture log;
            ScriptCallEntry<VectorCall>(p.setter)(self, &value);
            Vector2f read(-7, -7);
            ScriptCallEntry<VectorCall>(p.getter)(self, &read);
            // NaN equals nothing, itself included, so a stored NaN would fail this comparison as
            // well.
            EXPECT_EQ(read, p.kept) << p.property << " (" << value.x << ", " << value.y << ")";
            ASSERT_EQ(box.GetFixtures().size(), 1u) << p.property << " (" << value.x << ", " << value.y << ")";
            EXPECT_EQ(box.GetFixtures()[0], fixture) << "not rebuilt: " << p.property;
            ASSERT_EQ(log.Errors().size(), 1u) << p.property << " (" << value.x << ", " << value.y << ")";
            EXPECT_EQ(log.Errors()[0], p.message);
            // The log entry names the box it concerns by its instance ID, not just by the text.
            EXPECT_EQ(log.Entries()[0].instanceId, box.GetInstanceID());
        }
        // A finite value after the refusals is taken and rebuilds.
        Vector2f good(4, 4);
        ScriptCallEntry<VectorCall>(p.setter)(self, &good);
        Vector2f read(-7, -7);
        ScriptCallEntry<VectorCall>(p.getter)(self, &read);
        EXPECT_EQ(read, good) << p.property;
        EXPECT_EQ(box.GetFixtures().size(), 1u) << p.property;
    }
}

TEST_F(Physics2DScriptCallTest, TheASideOfACollisionSeesTheNormalAndVelocityTurnedRound)
{
    BoxCollider2D& a = MakeBox("A", Vector3f(0, 0, 0));
    GameObject& bObject = MakeActive("B", Vector3f(0, 3, 0));
    Rigidbody2D& bBody = Add<Rigidbody2D>(bObject);
    BoxCollider2D& b = Add<BoxCollider2D>(bObject);
    // The pair is filled in by hand and no step is run, so the values are exact and can be
    // compared without a tolerance.
    ContactPair2D record;
    record.colliderA = &a;
    record.colliderB = &b;
    record.rigidbodyB = &bBody;
    record.pointCount = 2;
    record.normal = Vector2f(0, 1);
    record.points[0] = Vector2f(-0.5f, 0.5f);
    record.points[1] = Vector2f(0.5f, 0.5f);
    record.relativeVelocity = Vector2f(0, -2);
    // Both passes use the same record. Turning the vectors round inside it instead of in the
    // result would make the second pass fail, as it expects the stored values unchanged.
    for (const uint8_t perspective : {uint8_t(1), uint8_t(0)})
    {
        SCOPED_TRACE(perspective);
        record.perspective = perspective;
        Collision2DLayout* collision = static_cast<Collision2DLayout*>(MakeScriptCollision2D(&record));
        ASSERT_NE(collision, nullptr);
        // Perspective 1 is the A side: it is told about B and sees both vectors negated, so the
        // velocity (0, -2) becomes (0, 2). Perspective 0 is the B side, told about A, with the
        // vectors as stored.
        const float sign = perspective ? -1.0f : 1.0f;
        EXPECT_EQ(collision->m_RelativeVelocity, Vector2f(0, -2 * sign));
        EXPECT_EQ(collision->m_Collider.Get(), GetOrCreateScriptObject(perspective ? static_cast<Collider2D*>(&b) : &a));
        // The rigid body is that of the collider reported. A has none, so the B side gets null.
        EXPECT_EQ(collision->m_Rigidbody.Get(), perspective ? GetOrCreateScriptObject(&bBody) : nullptr);
        ScriptingArrayPtr contacts = reinterpret_cast<ScriptingArrayPtr>(collision->m_Contacts.Get());
        ASSERT_EQ(ScriptArrayLength(contacts), 2);
        // The second contact is read because a wrong element stride or a loop that filled only the
        // first would not show at index 0.
        ScriptContactPoint2D second;
        std::memcpy(&second, ScriptArrayElementAddress(contacts, 1, sizeof(second)), sizeof(second));
        EXPECT_EQ(second.point, Vector2f(0.5f, 0.5f));
        EXPECT_EQ(second.normal, Vector2f(0, sign));
        EXPECT_EQ(second.collider, collision->m_Collider.Get());
        // In each contact, collider repeats the one named by the collision and otherCollider is
        // the receiver's own. The points are not changed by the side.
        EXPECT_EQ(second.otherCollider, GetOrCreateScriptObject(perspective ? static_cast<Collider2D*>(&a) : &b));
    }
}

TEST_F(Physics2DScriptCallTest, AScriptOnALandingCrateGetsOneTriggerEnterThenOneEnterNamingTheEdge)
{
    GameObject& ground = MakeActive("Ground");
    EdgeCollider2D& edge = Add<EdgeCollider2D>(ground);
    const Vector2f line[2] = {{-5, 0}, {5, 0}};
    edge.SetPoints(line, 2);
    // A trigger zone the crate falls through on its way down.
    BoxCollider2D& zone = Add<BoxCollider2D>(MakeActive("Zone", Vector3f(0, 3, 0)));
    // As a trigger the zone reports the crate without stopping it; a solid box at y 3 would catch
    // the crate above the edge.
    zone.SetIsTrigger(true);
    GameObject& crate = MakeActive("Crate", Vector3f(0, 5, 0));
    Add<Rigidbody2D>(crate).AwakeAfterLoad(kAwakeFromCode);
    Add<BoxCollider2D>(crate);
    DurnexBehaviour& script = AddCrateScript(crate);
    // The crate has to fall from y 5 to about 0.5, half its height above the edge. The steps must
    // cover that fall and leave some at rest, since the stay messages come only after landing.
    for (int i = 0; i < 100; ++i)
        Step();
    std::vector<Seen> enters;
    std::vector<Seen> triggers;
    int stays = 0;
    for (const Seen& seen : SeenMessages())
    {
        // The crate carries the only script here, so each message must have gone to it.
        EXPECT_EQ(seen.receiver, script.GetInstanceID());
        if (seen.message == "OnCollisionEnter2D")
            enters.push_back(seen);
        if (seen.message == "OnTriggerEnter2D")
            triggers.push_back(seen);
        stays += seen.message == "OnCollisionStay2D" ? 1 : 0;
    }
    // The crate overlaps the zone over several steps, but entering is reported once, not once per
    // step.
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].other, GetOrCreateScriptObject(&zone));
    ASSERT_EQ(enters.size(), 1u);
    ASSERT_NE(enters[0].collision, nullptr);
    EXPECT_EQ(enters[0].collision->m_Collider.Get(), GetOrCreateScriptObject(&edge));
    // The edge belongs to an object without a rigid body, so the collision carries a null one and
    // scripts have to allow for that.
    EXPECT_EQ(enters[0].collision->m_Rigidbody.Get(), nullptr);
    EXPECT_GT(stays, 0);
    // An exception thrown in a message handler is logged and would not fail the checks above, so
    // the log is checked too.
    EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
}
} // namespace Physics2DScriptTest
