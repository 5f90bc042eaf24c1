// The 3D physics script calls through their registered native bodies, with
// colliders in scenes as the touch UI kit and game scripts make them.
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Dynamics/TestSupport/FakeCollisionMeshSource.h"
#include "Runtime/Dynamics/Tests/PhysicsScriptTestImage.h"

namespace PhysicsScriptTest
{
namespace
{
// Default distance of the cast helpers, so a ray is unbounded unless a test passes a length. The
// direction test also uses it as a component that cannot be normalised.
constexpr float kInf = std::numeric_limits<float>::infinity();
// As a signed 32-bit mask, -1 has every bit set, so the bit of each layer passes.
constexpr int32_t kAllLayers = -1;

// These signatures are given to ScriptCallEntry beside a name that is only a run-time string. The
// compiler cannot check one against the other, so a changed native body needs its typedef here
// changed by hand.
typedef bool RaycastCall(Vector3f*, Vector3f*, ScriptRaycastHit*, float, int32_t);
typedef ScriptingArrayPtr RaycastAllCall(Vector3f*, Vector3f*, float, int32_t);
typedef ScriptingArrayPtr OverlapSphereCall(Vector3f*, float, int32_t);
typedef bool ColliderRaycastCall(ScriptingObjectPtr, ScriptRay*, ScriptRaycastHit*, float);
// Arguments in order: the result, the collider hit, the barycentric pair, the hit point, the face
// index and the texture coordinate channel. Both int32_t arguments come last, so swapping them
// would still compile.
typedef void TexCoordCall(Vector2f*, ScriptingObjectPtr, Vector2f*, Vector3f*, int32_t, int32_t);
typedef bool GetBool(ScriptingObjectPtr);
typedef void SetBool(ScriptingObjectPtr, bool);
typedef float GetFloat(ScriptingObjectPtr);
typedef void SetFloat(ScriptingObjectPtr, float);
typedef int32_t GetInt(ScriptingObjectPtr);
typedef void SetInt(ScriptingObjectPtr, int32_t);
typedef ScriptingObjectPtr GetObjectCall(ScriptingObjectPtr);
typedef void SetObjectCall(ScriptingObjectPtr, ScriptingObjectPtr);
// Serves getters and setters alike: a setter reads through the pointer, a getter writes through
// it.
typedef void VectorCall(ScriptingObjectPtr, Vector3f*);

// The manifest's 3D physics names, in its order per class.
const char* const kCalls[] = {
    "OrvelEngine.Physics::INTERNAL_CALL_Internal_Raycast",
    "OrvelEngine.Physics::INTERNAL_CALL_RaycastAll",
    "OrvelEngine.Physics::INTERNAL_CALL_OverlapSphere",
    "OrvelEngine.Collider::set_enabled",
    "OrvelEngine.Collider::get_attachedRigidbody",
    "OrvelEngine.Collider::get_isTrigger",
    "OrvelEngine.Collider::set_isTrigger",
    "OrvelEngine.Collider::get_sharedMaterial",
    "OrvelEngine.Collider::set_sharedMaterial",
    "OrvelEngine.Collider::INTERNAL_CALL_Internal_Raycast",
    "OrvelEngine.BoxCollider::INTERNAL_get_center",
    "OrvelEngine.BoxCollider::INTERNAL_get_size",
    "OrvelEngine.BoxCollider::INTERNAL_set_center",
    "OrvelEngine.BoxCollider::INTERNAL_set_size",
    "OrvelEngine.SphereCollider::INTERNAL_get_center",
    "OrvelEngine.SphereCollider::get_radius",
    "OrvelEngine.SphereCollider::INTERNAL_set_center",
    "OrvelEngine.SphereCollider::set_radius",
    "OrvelEngine.CapsuleCollider::INTERNAL_get_center",
    "OrvelEngine.CapsuleCollider::get_radius",
    "OrvelEngine.CapsuleCollider::get_height",
    "OrvelEngine.CapsuleCollider::get_direction",
    "OrvelEngine.CapsuleCollider::INTERNAL_set_center",
    "OrvelEngine.CapsuleCollider::set_radius",
    "OrvelEngine.CapsuleCollider::set_height",
    "OrvelEngine.CapsuleCollider::set_direction",
    "OrvelEngine.MeshCollider::get_sharedMesh",
    "OrvelEngine.MeshCollider::get_convex",
    "OrvelEngine.MeshCollider::get_smoothSphereCollisions",
    "OrvelEngine.MeshCollider::set_sharedMesh",
    "OrvelEngine.MeshCollider::set_convex",
    "OrvelEngine.MeshCollider::set_smoothSphereCollisions",
    "OrvelEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord",
    "OrvelEngine.TerrainCollider::set_terrainData",
};

// Copies one hit out of the array's raw element storage, with the struct's own size as the stride.
// It makes no range check itself, so callers assert the array length before they read an element.
ScriptRaycastHit ElementOf(ScriptingArrayPtr array, int32_t index)
{
    ScriptRaycastHit hit;
    std::memcpy(&hit, ScriptArrayElementAddress(array, index, sizeof(hit)), sizeof(hit));
    return hit;
}

// Fills the hit with a non-zero byte pattern, so its collider starts out non-null. A null collider
// after a miss therefore proves that the call wrote it, and an unchanged pattern proves that
// nothing was written. The collider value in it is no real object and must not be dereferenced.
ScriptRaycastHit Sentinel()
{
    ScriptRaycastHit hit;
    std::memset(static_cast<void*>(&hit), 0x5A, sizeof(hit));
    return hit;
}

// Compares the class name of the raised object. A call that raised nothing gives null, which the
// first operand turns into false before the name is read, so the expectation fails instead of
// crashing.
bool IsNullReference(System::Exception* raised)
{
    return raised != nullptr &&
           std::strcmp(ScriptClassName(ScriptObjectClass(reinterpret_cast<ScriptingObjectPtr>(raised))), "NullReferenceException") == 0;
}

// Helpers that go through the registered entry points and not through the C++ physics classes, so
// every query here also exercises name lookup and argument passing. Vectors and rays are taken by
// value because the native bodies want addresses, and this lets tests pass temporaries.
class PhysicsScriptCallTest : public Fixture
{
protected:
    // A touch control as the UI kit builds it: a trigger box on a quad of
    // `size`, placed after it was made (earlier in the same frame).
    BoxCollider& MakeControl(const char* name, const Vector3f& position, const Vector3f& size, int layer = 0)
    {
        // The object starts at the origin and moves only after its box exists. A query made
        // straight afterwards must find the box at the new position, so the tests using this
        // helper also cover a collider following its transform.
        GameObject& control = MakeActive(name, Vector3f(0, 0, 0), layer);
        BoxCollider& box = Add<BoxCollider>(control);
        box.SetIsTrigger(true);
        box.SetSize(size);
        control.GetTransform()->SetPosition(position);
        return box;
    }
    // Returns whether something was hit and leaves the details in `hit`. The tests also read `hit`
    // after a miss, when its collider has to be null.
    bool Cast(Vector3f origin, Vector3f direction, ScriptRaycastHit& hit, float distance = kInf, int32_t mask = kAllLayers)
    {
        return ScriptCallEntry<RaycastCall>("OrvelEngine.Physics::INTERNAL_CALL_Internal_Raycast")(&origin, &direction, &hit, distance, mask);
    }
    // The array holds ScriptRaycastHit values, to be read with ElementOf. With no hit the tests
    // still expect an array, of length 0.
    ScriptingArrayPtr CastAll(Vector3f origin, Vector3f direction, float distance = kInf, int32_t mask = kAllLayers)
    {
        return ScriptCallEntry<RaycastAllCall>("OrvelEngine.Physics::INTERNAL_CALL_RaycastAll")(&origin, &direction, distance, mask);
    }
    // Unlike CastAll, the elements are object references to the colliders, so they are read with
    // GetScriptArrayRef and not with ElementOf.
    ScriptingArrayPtr Overlap(Vector3f center, float radius, int32_t mask)
    {
        return ScriptCallEntry<OverlapSphereCall>("OrvelEngine.Physics::INTERNAL_CALL_OverlapSphere")(&center, radius, mask);
    }
    // Takes no layer mask: the ray is tested against this one collider, whatever else is in the
    // scene.
    bool ColliderCast(Collider& collider, ScriptRay ray, ScriptRaycastHit& hit, float distance = kInf)
    {
        return ScriptCallEntry<ColliderRaycastCall>("OrvelEngine.Collider::INTERNAL_CALL_Internal_Raycast")(GetOrCreateScriptObject(&collider),
                                                                                                  &ray, &hit, distance);
    }
};
} // namespace

TEST_F(PhysicsScriptCallTest, TheThirtyFourBodiesAreRegisteredUnderTheirManifestNames)
{
    // The loop below finds each of the 34 distinct names among the bindings. With equal counts
    // that leaves no room for an additional binding, so a new one has to be added to kCalls as
    // well.
    ASSERT_EQ(PhysicsInternalCallBindings().size(), std::size(kCalls));
    for (const char* name : kCalls)
    {
        // Index 0 is a valid place in the manifest, hence the comparison with zero and not a truth
        // test.
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        const void* entry = ResolveInternalCallEntry(name);
        EXPECT_NE(entry, nullptr) << name;
        // Name and function must match in the same binding. Resolving to a non-null entry alone
        // would also pass if the name led to some other body.
        bool listed = false;
        for (const InternalCallBinding& binding : PhysicsInternalCallBindings())
            listed = listed || (std::strcmp(binding.name, name) == 0 && binding.function.function == entry);
        EXPECT_TRUE(listed) << name;
    }
}

// The touch UI kit picks its controls with an orthographic camera ray of
// infinite length through trigger boxes it sizes from its quads.
TEST_F(PhysicsScriptCallTest, TouchControlsArePickedAlongACameraRay)
{
    // Three sizes a control can have: no depth, almost no depth, and a negative width from
    // mirroring. Each has to be picked like an ordinary box.
    const struct
    {
        const char* name;
        Vector3f size;
    } kinds[] = {
        {"flat quad", Vector3f(4, 2, 0)},
        {"thin box", Vector3f(4, 2, 0.001F)},
        {"mirrored sprite", Vector3f(-4, 2, 0)},
    };
    for (const auto& kind : kinds)
    {
        BoxCollider& control = MakeControl(kind.name, Vector3f(10, 5, 3), kind.size);
        ScriptRaycastHit hit = Sentinel();
        // The ray passes 1 and 0.5 units from the centre, inside the half extents of 2 and 1. The
        // miss below uses x 12.5, which is 2.5 from the centre and so outside.
        ASSERT_TRUE(Cast(Vector3f(11, 5.5F, -100), Vector3f(0, 0, 1), hit)) << kind.name;
        // The face towards the ray lies half the depth before z 3. The thin box gives 3 - 0.0005 =
        // 2.9995 and a distance of 102.9995; the two flat ones give 3 and 103.
        const float front = 3.0F - std::fabs(kind.size.z) * 0.5F;
        EXPECT_NEAR(hit.point.x, 11.0F, 1e-4F) << kind.name;
        EXPECT_NEAR(hit.point.y, 5.5F, 1e-4F) << kind.name;
        EXPECT_NEAR(hit.point.z, front, 1e-4F) << kind.name;
        EXPECT_EQ(hit.normal, Vector3f(0, 0, -1)) << kind.name;
        EXPECT_NEAR(hit.distance, front + 100.0F, 1e-3F) << kind.name;
        EXPECT_EQ(hit.collider, GetOrCreateScriptObject(&control)) << kind.name;
        // Outside the quad the ray goes by.
        EXPECT_FALSE(Cast(Vector3f(12.5F, 5.5F, -100), Vector3f(0, 0, 1), hit)) << kind.name;
        // `hit` still held the control from the successful cast, so null shows that a miss clears
        // the earlier result.
        EXPECT_EQ(hit.collider, nullptr) << kind.name;
        // All kinds stand at the same place, so each is removed before the next is made. A
        // leftover thin box, with its front at 2.9995, would be hit before the mirrored sprite at
        // 3.
        GameObject& holder = control.GetGameObject();
        ForgetGameObject(holder);
        DestroyGameObjectHierarchyImmediate(holder);
    }
}

TEST_F(PhysicsScriptCallTest, AHiddenControlLetsTheRayReachTheControlBehindIt)
{
    BoxCollider& hidden = MakeControl("Hidden", Vector3f(0, 0, 1), Vector3f(4, 4, 0));
    BoxCollider& behind = MakeControl("Behind", Vector3f(0, 0, 2), Vector3f(4, 4, 0));
    // Zero on all three axes takes the box out of ray queries, while a quad with only its depth at
    // zero is still hit.
    hidden.SetSize(Vector3f(0, 0, 0));
    ScriptRaycastHit hit = Sentinel();
    ASSERT_TRUE(Cast(Vector3f(0.5F, 0.5F, -10), Vector3f(0, 0, 1), hit));
    EXPECT_EQ(hit.collider, GetOrCreateScriptObject(&behind));
    // From z -10 to the control at z 2 is 12; a hit on the hidden one at z 1 would give 11.
    EXPECT_NEAR(hit.distance, 12.0F, 1e-4F);
    ScriptingArrayPtr all = CastAll(Vector3f(0.5F, 0.5F, -10), Vector3f(0, 0, 1));
    ASSERT_EQ(ScriptArrayLength(all), 1);
    EXPECT_EQ(ElementOf(all, 0).collider, GetOrCreateScriptObject(&behind));
}

TEST_F(PhysicsScriptCallTest, LayerMasksKeepOtherLayersOutOfRaysAndSpheres)
{
    // The UI quad stands behind the world quad, at 2.5 against 2. The masked ray must therefore
    // pass through the nearer quad, and the unmasked one must stop at it.
    BoxCollider& ui = MakeControl("UI", Vector3f(0, 0, 2.5F), Vector3f(2, 2, 0), 5);
    BoxCollider& world = MakeControl("World", Vector3f(0, 0, 2), Vector3f(2, 2, 0), 0);
    // A mask has one bit per layer, so layer 5 is 32.
    const int32_t uiOnly = 1 << 5;
    ScriptRaycastHit hit = Sentinel();
    ASSERT_TRUE(Cast(Vector3f(0, 0, -10), Vector3f(0, 0, 1), hit, kInf, uiOnly));
    EXPECT_EQ(hit.collider, GetOrCreateScriptObject(&ui));
    EXPECT_NEAR(hit.distance, 12.5F, 1e-4F);
    ASSERT_TRUE(Cast(Vector3f(0, 0, -10), Vector3f(0, 0, 1), hit, kInf, kAllLayers));
    EXPECT_EQ(hit.collider, GetOrCreateScriptObject(&world));
    // Neither control is on layer 7, so this mask leaves nothing to hit.
    EXPECT_FALSE(Cast(Vector3f(0, 0, -10), Vector3f(0, 0, 1), hit, kInf, 1 << 7));
    EXPECT_EQ(ScriptArrayLength(CastAll(Vector3f(0, 0, -10), Vector3f(0, 0, 1), kInf, uiOnly)), 1);
    EXPECT_EQ(ScriptArrayLength(CastAll(Vector3f(0, 0, -10), Vector3f(0, 0, 1), kInf, kAllLayers)), 2);

    // Radius 1.0 between the two quads touches both; the mask keeps one.
    EXPECT_EQ(ScriptArrayLength(Overlap(Vector3f(0, 0, 2.25F), 1.0F, kAllLayers)), 2);
    // The sphere spans z 1.25 to 3.25 and so reaches both quads. In the last overlap below it is
    // centred at 4 and begins at z 3, beyond the quad at 2.5.
    ScriptingArrayPtr masked = Overlap(Vector3f(0, 0, 2.25F), 1.0F, uiOnly);
    ASSERT_EQ(ScriptArrayLength(masked), 1);
    EXPECT_EQ(GetScriptArrayRef(masked, 0), GetOrCreateScriptObject(&ui));
    EXPECT_EQ(ScriptArrayLength(Overlap(Vector3f(0, 0, 2.25F), 1.0F, 1 << 7)), 0);
    EXPECT_EQ(ScriptArrayLength(Overlap(Vector3f(0, 0, 4.0F), 1.0F, kAllLayers)), 0);
    // The sphere has no trigger rule of its own: both controls are triggers.
    EXPECT_TRUE(ui.GetIsTrigger());
}

TEST_F(PhysicsScriptCallTest, ShortDirectionsGiveNoHitAndLongOnesAreNormalised)
{
    // The box keeps its initial size, which puts its near face at z 9.5. That is the distance
    // expected below.
    BoxCollider& wall = Add<BoxCollider>(MakeActive("Wall", Vector3f(0, 0, 10)));
    ScriptRaycastHit hit = Sentinel();
    // A length of 1e-5 counts as no direction, while 2e-5 in the loop below is accepted. The two
    // values bracket the limit, so moving it can break either check.
    EXPECT_FALSE(Cast(Vector3f(0, 0, 0), Vector3f(0, 0, 1e-5F), hit));
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_EQ(ScriptArrayLength(CastAll(Vector3f(0, 0, 0), Vector3f(0, 0, 1e-5F))), 0);
    EXPECT_EQ(ScriptArrayLength(CastAll(Vector3f(0, 0, 0), Vector3f(0, 0, 0))), 0);
    // Just above the limit, and long directions, also ones whose squared length
    // is beyond the float range: distances in world units.
    for (float length : {2e-5F, 50.0F, 1e20F, 3e38F})
    {
        ASSERT_TRUE(Cast(Vector3f(0, 0, 0), Vector3f(0, 0, length), hit)) << length;
        // The distance must not depend on the length of the direction. Measured in multiples of an
        // unnormalised direction of length 50, the same hit would come out as 0.19. For 1e20 the
        // squared length is 1e40, above the float maximum of about 3.4e38, so a plain float square
        // root of the sum would be infinite.
        EXPECT_NEAR(hit.distance, 9.5F, 1e-4F) << length;
        ScriptingArrayPtr all = CastAll(Vector3f(0, 0, 0), Vector3f(0, 0, length));
        ASSERT_EQ(ScriptArrayLength(all), 1) << length;
        EXPECT_NEAR(ElementOf(all, 0).distance, 9.5F, 1e-4F);
        EXPECT_EQ(ElementOf(all, 0).collider, GetOrCreateScriptObject(&wall));
    }
    // A finite distance short of the wall.
    EXPECT_FALSE(Cast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, 9.0F));
    // Directions that are not numbers give no hit and no exception.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An infinite component is as unusable as NaN: dividing infinity by an infinite length gives
    // NaN, so no unit vector comes out of it.
    const Vector3f unusable[] = {Vector3f(0, 0, nan), Vector3f(nan, nan, nan), Vector3f(0, 0, kInf),
                                 Vector3f(kInf, 0, kInf)};
    for (const Vector3f& direction : unusable)
    {
        // Refilled on each pass, so that the null collider comes from this cast and not from the
        // one before.
        hit = Sentinel();
        EXPECT_FALSE(Cast(Vector3f(0, 0, 0), direction, hit)) << direction.z;
        EXPECT_EQ(hit.collider, nullptr);
        EXPECT_EQ(ScriptArrayLength(CastAll(Vector3f(0, 0, 0), direction)), 0) << direction.z;
    }
}

TEST_F(PhysicsScriptCallTest, WithoutTriggerHitsRaysPassThroughTriggers)
{
    // MakeControl makes triggers, so the tests that pick controls by ray depend on this setting
    // being on. Here it is off, and the same kind of box has to be skipped.
    m_Physics->SetRaycastsHitTriggers(false);
    // Its front is at z 1.5, before the solid box at z 6, so a ray that did not skip triggers
    // would return this one.
    BoxCollider& trigger = MakeControl("Trigger", Vector3f(0, 0, 2), Vector3f(2, 2, 1));
    BoxCollider& solid = Add<BoxCollider>(MakeActive("Solid", Vector3f(0, 0, 6)));
    ScriptRaycastHit hit = Sentinel();
    ASSERT_TRUE(Cast(Vector3f(0, 0, -10), Vector3f(0, 0, 1), hit));
    EXPECT_EQ(hit.collider, GetOrCreateScriptObject(&solid));
    ScriptingArrayPtr all = CastAll(Vector3f(0, 0, -10), Vector3f(0, 0, 1));
    ASSERT_EQ(ScriptArrayLength(all), 1);
    EXPECT_EQ(ElementOf(all, 0).collider, GetOrCreateScriptObject(&solid));
    // The sphere still finds the trigger.
    EXPECT_EQ(ScriptArrayLength(Overlap(Vector3f(0, 0, 2), 0.5F, kAllLayers)), 1);

    // Solid again: hit again.
    ScriptCallEntry<SetBool>("OrvelEngine.Collider::set_isTrigger")(GetOrCreateScriptObject(&trigger), false);
    // The setting is still off; only the collider's own flag has changed, and that is enough to
    // make it visible to rays again.
    ASSERT_TRUE(Cast(Vector3f(0, 0, -10), Vector3f(0, 0, 1), hit));
    EXPECT_EQ(hit.collider, GetOrCreateScriptObject(&trigger));
}

TEST_F(PhysicsScriptCallTest, ColliderRaycastsHitEachPrimitiveAndBoxesHaveNoTexCoord)
{
    // The shapes stand 10 apart on x, so the offset ray in the loop goes through the neighbour of
    // the tested shape. For the capsule it goes to x 30, where there is nothing.
    BoxCollider& box = Add<BoxCollider>(MakeActive("Box", Vector3f(0, 0, 0)));
    SphereCollider& sphere = Add<SphereCollider>(MakeActive("Sphere", Vector3f(10, 0, 0)));
    CapsuleCollider& capsule = Add<CapsuleCollider>(MakeActive("Capsule", Vector3f(20, 0, 0)));
    const struct
    {
        Collider* collider;
        float x;
        // How far the surface lies from the centre towards the ray's origin; 10 - 0.5 makes the
        // expected distance 9.5.
        float nearSide;
    } cases[] = {{&box, 0, 0.5F}, {&sphere, 10, 0.5F}, {&capsule, 20, 0.5F}};
    for (const auto& c : cases)
    {
        ScriptRaycastHit hit = Sentinel();
        ASSERT_TRUE(ColliderCast(*c.collider, ScriptRay{Vector3f(c.x, 0, -10), Vector3f(0, 0, 1)}, hit)) << c.x;
        EXPECT_NEAR(hit.distance, 10.0F - c.nearSide, 1e-4F) << c.x;
        EXPECT_EQ(hit.collider, GetOrCreateScriptObject(c.collider)) << c.x;
        // The ray against this collider only: aimed at the next one, it misses.
        hit = Sentinel();
        EXPECT_FALSE(ColliderCast(*c.collider, ScriptRay{Vector3f(c.x + 10, 0, -10), Vector3f(0, 0, 1)}, hit)) << c.x;
        EXPECT_EQ(hit.collider, nullptr);
    }
    ScriptRaycastHit hit = Sentinel();
    ASSERT_TRUE(ColliderCast(box, ScriptRay{Vector3f(0.2F, 0.1F, -10), Vector3f(0, 0, 1)}, hit));
    // Starts with values other than the expected ones, so (0, 0) must have been written by the
    // call.
    Vector2f uv(7, 7);
    ScriptCallEntry<TexCoordCall>("OrvelEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord")(&uv, hit.collider, &hit.barycentric,
                                                                                          &hit.point, static_cast<int32_t>(hit.faceIndex), 0);
    EXPECT_EQ(uv, Vector2f(0, 0));
}

// A quad mapped flat: each texture coordinate is its corner's x and y plus 0.5,
// the second set twice that; the texture coordinate at a hit is then known.
TEST_F(PhysicsScriptCallTest, MeshHitsInterpolateTheTexCoordsOfTheirTriangle)
{
    FakeCollisionMeshSource meshes;
    Mesh& quad = MakeAsset<Mesh>();
    // The reference stays tied to the data behind the fake source. The test fills in the texture
    // coordinates through it now and removes them through it later, without assigning the mesh
    // again.
    CollisionMeshSource& data = meshes.SetTriangles(
        quad, {Vector3f(-0.5F, -0.5F, 0), Vector3f(0.5F, -0.5F, 0), Vector3f(0.5F, 0.5F, 0), Vector3f(-0.5F, 0.5F, 0)}, {0, 1, 2, 0, 2, 3});
    for (const Vector3f& corner : data.vertices)
    {
        // Corners at -0.5 and 0.5 become 0 and 1 in this set, and 0 and 2 in the second. The sets
        // differ nearly everywhere, which shows which channel was read.
        data.uv0.push_back(Vector2f(corner.x + 0.5F, corner.y + 0.5F));
        data.uv1.push_back(Vector2f(2 * corner.x + 1.0F, 2 * corner.y + 1.0F));
    }
    MeshCollider& collider = Add<MeshCollider>(MakeActive("Quad", Vector3f(0, 0, 5)));
    ScriptCallEntry<SetObjectCall>("OrvelEngine.MeshCollider::set_sharedMesh")(GetOrCreateScriptObject(&collider), GetOrCreateScriptObject(&quad));
    // Asserted, not just expected, because the rays below need the shape that assigning the mesh
    // produces.
    ASSERT_NE(collider.GetShape(), nullptr);

    // One point for each triangle. The shared edge is the diagonal x = y: (0.2, 0.1) lies below
    // it, in triangle 0 1 2, and (-0.3, 0.35) above it, in 0 2 3. A wrong face index or a wrong
    // order of barycentric weights would show in at least one of them.
    const Vector3f points[] = {Vector3f(0.2F, 0.1F, -10), Vector3f(-0.3F, 0.35F, -10)};
    for (const Vector3f& origin : points)
    {
        ScriptRaycastHit hit = Sentinel();
        ASSERT_TRUE(ColliderCast(collider, ScriptRay{origin, Vector3f(0, 0, 1)}, hit));
        EXPECT_EQ(hit.collider, GetOrCreateScriptObject(&collider));
        EXPECT_NEAR(hit.distance, 15.0F, 1e-4F);
        // The first point expects (0.7, 0.6) on channel 0 and (1.4, 1.2) on channel 1; the second
        // expects (0.2, 0.85) and (0.4, 1.7).
        const struct
        {
            int32_t channel;
            Vector2f expected;
        } channels[] = {{0, Vector2f(origin.x + 0.5F, origin.y + 0.5F)}, {1, Vector2f(2 * origin.x + 1, 2 * origin.y + 1)}};
        for (const auto& c : channels)
        {
            Vector2f uv(-9, -9);
            ScriptCallEntry<TexCoordCall>("OrvelEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord")(
                &uv, hit.collider, &hit.barycentric, &hit.point, static_cast<int32_t>(hit.faceIndex), c.channel);
            EXPECT_NEAR(uv.x, c.expected.x, 1e-5F) << c.channel;
            EXPECT_NEAR(uv.y, c.expected.y, 1e-5F) << c.channel;
        }
    }

    // Without a second set channel 1 reads the first; without any set, (0, 0).
    ScriptRaycastHit hit = Sentinel();
    ASSERT_TRUE(ColliderCast(collider, ScriptRay{Vector3f(0.2F, 0.1F, -10), Vector3f(0, 0, 1)}, hit));
    // Cleared after the ray was cast: the hit carries only face index and barycentric pair, and
    // the coordinates are looked up when the call is made. The expected 0.7 comes from the first
    // set; the second would have given 1.4.
    data.uv1.clear();
    Vector2f uv;
    ScriptCallEntry<TexCoordCall>("OrvelEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord")(&uv, hit.collider, &hit.barycentric, &hit.point,
                                                                                          static_cast<int32_t>(hit.faceIndex), 1);
    EXPECT_NEAR(uv.x, 0.7F, 1e-5F);
    // `uv` still holds the previous result, so (0, 0) below shows that the call writes its result
    // even with no coordinates to read.
    data.uv0.clear();
    ScriptCallEntry<TexCoordCall>("OrvelEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord")(&uv, hit.collider, &hit.barycentric, &hit.point,
                                                                                          static_cast<int32_t>(hit.faceIndex), 0);
    EXPECT_EQ(uv, Vector2f(0, 0));
    // Through Physics.Raycast as well: the mesh collider is in the scene.
    ASSERT_TRUE(Cast(Vector3f(0.2F, 0.1F, -10), Vector3f(0, 0, 1), hit));
    EXPECT_EQ(hit.collider, GetOrCreateScriptObject(&collider));
}

TEST_F(PhysicsScriptCallTest, TerrainTexCoordsUseTheTransformAndAUnitScale)
{
    GameObject& ground = MakeActive("Terrain", Vector3f(100, 0, 50));
    TerrainCollider& terrain = Add<TerrainCollider>(ground);
    Vector2f uv;
    Vector2f barycentric(0, 0);
    // Relative to the terrain at (100, 0, 50) this is (3, 7, 8). The result takes x and z, giving
    // (3, 8), and the height of 7 plays no part.
    Vector3f point(103, 7, 58);
    ScriptCallEntry<TexCoordCall>("OrvelEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord")(&uv, GetOrCreateScriptObject(&terrain),
                                                                                          &barycentric, &point, 0, 0);
    EXPECT_EQ(uv, Vector2f(3, 8));
    // A mesh serves as the data object because only the stored reference is checked. The getter
    // returns an instance ID, not a pointer.
    Mesh& data = MakeAsset<Mesh>();
    ScriptCallEntry<SetObjectCall>("OrvelEngine.TerrainCollider::set_terrainData")(GetOrCreateScriptObject(&terrain), GetOrCreateScriptObject(&data));
    EXPECT_EQ(terrain.GetTerrainData(), data.GetInstanceID());
}

TEST_F(PhysicsScriptCallTest, ShapeParametersGoThroughTheSetters)
{
    BoxCollider& box = Add<BoxCollider>(MakeActive("Box"));
    SphereCollider& sphere = Add<SphereCollider>(MakeActive("Sphere"));
    CapsuleCollider& capsule = Add<CapsuleCollider>(MakeActive("Capsule"));
    ScriptingObjectPtr boxObject = GetOrCreateScriptObject(&box);
    Vector3f value(1, 2, 3);
    ScriptCallEntry<VectorCall>("OrvelEngine.BoxCollider::INTERNAL_set_size")(boxObject, &value);
    // The shape keeps half extents, so a size of (1, 2, 3) becomes (0.5, 1, 1.5). The script
    // getter below must still return the full size.
    EXPECT_EQ(box.GetShape()->GetDimensions(), Vector3f(0.5F, 1, 1.5F));
    value = Vector3f(0, 1, 0);
    ScriptCallEntry<VectorCall>("OrvelEngine.BoxCollider::INTERNAL_set_center")(boxObject, &value);
    Vector3f read;
    ScriptCallEntry<VectorCall>("OrvelEngine.BoxCollider::INTERNAL_get_size")(boxObject, &read);
    EXPECT_EQ(read, Vector3f(1, 2, 3));
    ScriptCallEntry<VectorCall>("OrvelEngine.BoxCollider::INTERNAL_get_center")(boxObject, &read);
    EXPECT_EQ(read, Vector3f(0, 1, 0));

    ScriptingObjectPtr sphereObject = GetOrCreateScriptObject(&sphere);
    ScriptCallEntry<SetFloat>("OrvelEngine.SphereCollider::set_radius")(sphereObject, 2.5F);
    EXPECT_EQ(ScriptCallEntry<GetFloat>("OrvelEngine.SphereCollider::get_radius")(sphereObject), 2.5F);
    // Read from the shape as well as through the script getter, so a setter that stored the value
    // without updating the live shape would fail here.
    EXPECT_EQ(sphere.GetShape()->GetRadius(), 2.5F);
    value = Vector3f(4, 0, 0);
    ScriptCallEntry<VectorCall>("OrvelEngine.SphereCollider::INTERNAL_set_center")(sphereObject, &value);
    ScriptCallEntry<VectorCall>("OrvelEngine.SphereCollider::INTERNAL_get_center")(sphereObject, &read);
    EXPECT_EQ(read, Vector3f(4, 0, 0));

    ScriptingObjectPtr capsuleObject = GetOrCreateScriptObject(&capsule);
    // All four capsule values are set before any is read back, so a setter that disturbs a value
    // set earlier is noticed too.
    ScriptCallEntry<SetFloat>("OrvelEngine.CapsuleCollider::set_radius")(capsuleObject, 0.25F);
    ScriptCallEntry<SetFloat>("OrvelEngine.CapsuleCollider::set_height")(capsuleObject, 3.0F);
    ScriptCallEntry<SetInt>("OrvelEngine.CapsuleCollider::set_direction")(capsuleObject, 2);
    value = Vector3f(0, 0, 1);
    ScriptCallEntry<VectorCall>("OrvelEngine.CapsuleCollider::INTERNAL_set_center")(capsuleObject, &value);
    EXPECT_EQ(ScriptCallEntry<GetFloat>("OrvelEngine.CapsuleCollider::get_radius")(capsuleObject), 0.25F);
    EXPECT_EQ(ScriptCallEntry<GetFloat>("OrvelEngine.CapsuleCollider::get_height")(capsuleObject), 3.0F);
    EXPECT_EQ(ScriptCallEntry<GetInt>("OrvelEngine.CapsuleCollider::get_direction")(capsuleObject), 2);
    ScriptCallEntry<VectorCall>("OrvelEngine.CapsuleCollider::INTERNAL_get_center")(capsuleObject, &read);
    EXPECT_EQ(read, Vector3f(0, 0, 1));
    EXPECT_EQ(capsule.GetShape()->GetRadius(), 0.25F);
    // The shape's height leaves out the two round ends: 3.0 - 2 * 0.25 = 2.5. The script getter
    // above returns the full 3.0.
    EXPECT_EQ(capsule.GetShape()->GetHeight(), 2.5F);

    // Mesh collider flags and mesh, stored through the script calls.
    MeshCollider& meshCollider = Add<MeshCollider>(MakeActive("Mesh"));
    ScriptingObjectPtr meshObject = GetOrCreateScriptObject(&meshCollider);
    Mesh& mesh = MakeAsset<Mesh>();
    ScriptCallEntry<SetObjectCall>("OrvelEngine.MeshCollider::set_sharedMesh")(meshObject, GetOrCreateScriptObject(&mesh));
    EXPECT_EQ(ScriptCallEntry<GetObjectCall>("OrvelEngine.MeshCollider::get_sharedMesh")(meshObject), GetOrCreateScriptObject(&mesh));
    ScriptCallEntry<SetBool>("OrvelEngine.MeshCollider::set_convex")(meshObject, true);
    ScriptCallEntry<SetBool>("OrvelEngine.MeshCollider::set_smoothSphereCollisions")(meshObject, true);
    EXPECT_TRUE(ScriptCallEntry<GetBool>("OrvelEngine.MeshCollider::get_convex")(meshObject));
    EXPECT_TRUE(ScriptCallEntry<GetBool>("OrvelEngine.MeshCollider::get_smoothSphereCollisions")(meshObject));
}

TEST_F(PhysicsScriptCallTest, ColliderCallsEnableTriggerBodyAndMaterial)
{
    BoxCollider& box = Add<BoxCollider>(MakeActive("Box"));
    ScriptingObjectPtr self = GetOrCreateScriptObject(&box);
    ScriptCallEntry<SetBool>("OrvelEngine.Collider::set_enabled")(self, false);
    // Disabling a collider removes its shape and enabling gives it one again. A shape pointer must
    // therefore not be kept across the change; it is fetched anew each time here.
    EXPECT_EQ(box.GetShape(), nullptr);
    ScriptCallEntry<SetBool>("OrvelEngine.Collider::set_enabled")(self, true);
    ASSERT_NE(box.GetShape(), nullptr);
    ScriptCallEntry<SetBool>("OrvelEngine.Collider::set_isTrigger")(self, true);
    EXPECT_TRUE(ScriptCallEntry<GetBool>("OrvelEngine.Collider::get_isTrigger")(self));
    // Checks that the trigger setting reached the live shape and not only the collider's own
    // field.
    EXPECT_TRUE(box.GetShape()->GetFlag(kKitShapeTriggerOnEnter));

    // Static: no body; under a body: its script object.
    EXPECT_EQ(ScriptCallEntry<GetObjectCall>("OrvelEngine.Collider::get_attachedRigidbody")(self), nullptr);
    // A separate object with body and collider together; the box above has no body, so its call
    // returns null.
    GameObject& crate = MakeActive("Crate");
    Rigidbody& body = Add<Rigidbody>(crate);
    SphereCollider& round = Add<SphereCollider>(crate);
    EXPECT_EQ(ScriptCallEntry<GetObjectCall>("OrvelEngine.Collider::get_attachedRigidbody")(GetOrCreateScriptObject(&round)),
              GetOrCreateScriptObject(&body));

    PhysicMaterial& ice = MakeAsset<PhysicMaterial>();
    ScriptCallEntry<SetObjectCall>("OrvelEngine.Collider::set_sharedMaterial")(self, GetOrCreateScriptObject(&ice));
    EXPECT_EQ(ScriptCallEntry<GetObjectCall>("OrvelEngine.Collider::get_sharedMaterial")(self), GetOrCreateScriptObject(&ice));
    // Null is a valid argument that clears the material, and the getter then returns null without
    // raising an exception.
    ScriptCallEntry<SetObjectCall>("OrvelEngine.Collider::set_sharedMaterial")(self, nullptr);
    EXPECT_EQ(ScriptCallEntry<GetObjectCall>("OrvelEngine.Collider::get_sharedMaterial")(self), nullptr);

    // Wheels take no material.
    WheelCollider& wheel = Add<WheelCollider>(MakeActive("Wheel"));
    // The call still goes through for a wheel, but it logs a message. The search below compares
    // the whole text, so rewording the message breaks this test.
    ScriptCallEntry<SetObjectCall>("OrvelEngine.Collider::set_sharedMaterial")(GetOrCreateScriptObject(&wheel), GetOrCreateScriptObject(&ice));
    bool logged = false;
    for (const std::string& line : m_Log->Messages())
        logged = logged || line == "Setting the Material property is not supported for Colliders of type WheelCollider.";
    EXPECT_TRUE(logged);
}

TEST_F(PhysicsScriptCallTest, DestroyedOrWrongReceiversRaiseTheNullReferenceFirst)
{
    GameObject& gone = MakeActive("Gone");
    BoxCollider& box = Add<BoxCollider>(gone);
    // The script object has to be fetched while the box is alive. It then outlives the native
    // component, which is the state a script is in when it holds on to a destroyed collider.
    ScriptingObjectPtr stale = GetOrCreateScriptObject(&box);
    SphereCollider& sphere = Add<SphereCollider>(MakeActive("Sphere"));
    ScriptingObjectPtr sphereObject = GetOrCreateScriptObject(&sphere);
    DestroyObjectImmediate(&box);

    ScriptRaycastHit hit = Sentinel();
    ScriptRay ray{Vector3f(0, 0, -10), Vector3f(0, 0, 1)};
    EXPECT_TRUE(IsNullReference(RaisedBy([&] {
        ScriptCallEntry<ColliderRaycastCall>("OrvelEngine.Collider::INTERNAL_CALL_Internal_Raycast")(stale, &ray, &hit, kInf);
    })));
    // Nothing was written before the exception.
    const ScriptRaycastHit untouched = Sentinel();
    // Compares the whole struct with a fresh pattern. The receiver must be checked before the hit
    // is reset, or the cleared collider would show up here.
    EXPECT_EQ(std::memcmp(&hit, &untouched, sizeof(hit)), 0);

    // A null receiver and one whose native object is gone must look the same to a script, for a
    // getter as well as for a setter.
    const struct
    {
        const char* name;
        ScriptingObjectPtr receiver;
    } wrong[] = {{"null", nullptr}, {"destroyed", stale}};
    for (const auto& c : wrong)
    {
        EXPECT_TRUE(IsNullReference(RaisedBy([&] { ScriptCallEntry<GetBool>("OrvelEngine.Collider::get_isTrigger")(c.receiver); }))) << c.name;
        EXPECT_TRUE(IsNullReference(RaisedBy([&] { ScriptCallEntry<SetBool>("OrvelEngine.Collider::set_enabled")(c.receiver, false); }))) << c.name;
    }
    // A sphere is no box, capsule or mesh collider.
    Vector3f size(5, 5, 5);
    // The receiver is alive but of another collider type. Each call must check for its own type,
    // since writing box or capsule fields into a sphere would corrupt it.
    EXPECT_TRUE(IsNullReference(RaisedBy([&] { ScriptCallEntry<VectorCall>("OrvelEngine.BoxCollider::INTERNAL_set_size")(sphereObject, &size); })));
    EXPECT_TRUE(IsNullReference(RaisedBy([&] { ScriptCallEntry<SetFloat>("OrvelEngine.CapsuleCollider::set_radius")(sphereObject, 3.0F); })));
    EXPECT_TRUE(IsNullReference(RaisedBy([&] { ScriptCallEntry<SetBool>("OrvelEngine.MeshCollider::set_convex")(sphereObject, true); })));
    EXPECT_TRUE(IsNullReference(RaisedBy([&] { ScriptCallEntry<SetObjectCall>("OrvelEngine.TerrainCollider::set_terrainData")(sphereObject, nullptr); })));
    // The radius of 3.0 sent through the capsule call has not reached the sphere, so the type
    // check came before the write.
    EXPECT_EQ(sphere.GetRadius(), 0.5F);
}
} // namespace PhysicsScriptTest
