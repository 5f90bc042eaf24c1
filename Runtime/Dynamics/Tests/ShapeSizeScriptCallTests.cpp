// Sizes and rays from scripts that the kit cannot take as they are: sizes
// that are not finite on live shapes, and ray directions too long to measure.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include "Runtime/Dynamics/Tests/PhysicsScriptTestImage.h"

namespace PhysicsScriptTest
{
namespace
{
// Drives collider sizes, an odd Transform scale and rays through the script call entries, then
// compares three things: the component's stored value, the live shape's value and the shape's
// sweep skeleton. The fixture builds each sized collider on a body already set to sweep, so there
// is a skeleton to lose. A refused value must leave all three as they were, and a usable value
// right after it must still get through. The ray test needs no body and varies the length of the
// direction alone.
constexpr float kShapeSizeNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kShapeSizeInf = std::numeric_limits<float>::infinity();

// These must match the entries' real signatures, since a call goes through whichever type the
// entry is looked up with. A float passes by value, while vectors, rays and hits pass by pointer.
typedef void ShapeSizeSetFloat(ScriptingObjectPtr, float);
typedef void ShapeSizeVectorCall(ScriptingObjectPtr, Vector3f*);
typedef bool ShapeSizeColliderRaycast(ScriptingObjectPtr, ScriptRay*, ScriptRaycastHit*, float);

bool ShapeSizeBoundsAreFinite(const AABB& bounds)
{
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(e.x) && std::isfinite(e.y) &&
           std::isfinite(e.z);
}

class ShapeSizeScriptCallTest : public Fixture
{
protected:
    // A collider of class T on a body that sweeps continuously, so that its
    // shape carries a skeleton.
    template<class T>
    T& AddOnSweptBody(const char* name)
    {
        // The mode is set before the collider is added, so the shape is made for a body that
        // already sweeps.
        GameObject& gameObject = MakeActive(name);
        Add<Rigidbody>(gameObject).SetCollisionDetectionMode(1);
        T& collider = Add<T>(gameObject);
        EXPECT_NE(collider.GetShape(), nullptr) << name;
        EXPECT_NE(collider.GetShape()->GetCCDSkeleton(), nullptr) << name;
        return collider;
    }
};

void SetFloatByScript(const char* call, Collider& collider, float value)
{
    ScriptCallEntry<ShapeSizeSetFloat>(call)(GetOrCreateScriptObject(&collider), value);
}

void SetBoxSizeByScript(BoxCollider& box, Vector3f size)
{
    // The size is a by-value parameter, so its address stays valid for the whole call.
    ScriptCallEntry<ShapeSizeVectorCall>("OrvelEngine.BoxCollider::INTERNAL_set_size")(GetOrCreateScriptObject(&box), &size);
}

// Each case: a bad and a good value through the script setter, what the
// component holds and what its live shape holds.
struct ShapeSizeCase
{
    const char* name;
    const char* message;
    // All three take the base Collider so that one loop can run every case. The downcasts inside
    // them hold because the loop picks the component type from the case's name.
    std::function<void(Collider&, float)> set;
    std::function<float(Collider&)> stored;
    std::function<float(Collider&)> onShape;
};

TEST_F(ShapeSizeScriptCallTest, ASizeThatIsNotFiniteIsRefusedAndTheShapeKeepsItsSizeAndSkeleton)
{
    const ShapeSizeCase cases[] = {
        {"sphere radius", "SphereCollider radius must be a finite number; the old radius is kept.",
         [](Collider& c, float v) { SetFloatByScript("OrvelEngine.SphereCollider::set_radius", c, v); },
         [](Collider& c) { return static_cast<SphereCollider&>(c).GetRadius(); },
         [](Collider& c) { return c.GetShape()->GetRadius(); }},
        {"capsule radius", "CapsuleCollider radius must be a finite number; the old radius is kept.",
         [](Collider& c, float v) { SetFloatByScript("OrvelEngine.CapsuleCollider::set_radius", c, v); },
         [](Collider& c) { return static_cast<CapsuleCollider&>(c).GetRadius(); },
         [](Collider& c) { return c.GetShape()->GetRadius(); }},
        {"capsule height", "CapsuleCollider height must be a finite number; the old height is kept.",
         [](Collider& c, float v) { SetFloatByScript("OrvelEngine.CapsuleCollider::set_height", c, v); },
         [](Collider& c) { return static_cast<CapsuleCollider&>(c).GetHeight(); },
         [](Collider& c) { return c.GetShape()->GetHeight(); }},
        {"box size", "BoxCollider size must be a finite vector; the old size is kept.",
         [](Collider& c, float v) { SetBoxSizeByScript(static_cast<BoxCollider&>(c), Vector3f(1, v, 1)); },
         [](Collider& c) { return static_cast<BoxCollider&>(c).GetSize().y; },
         [](Collider& c) { return c.GetShape()->GetDimensions().y; }},
    };
    for (const ShapeSizeCase& c : cases)
    {
        // Every value gets a fresh collider, so no round inherits a size that an earlier one left
        // behind.
        for (float bad : {kShapeSizeNaN, kShapeSizeInf, -kShapeSizeInf})
        {
            Collider* collider = nullptr;
            const std::string name(c.name);
            // The name's prefix chooses the type and anything else becomes a box, so a new sphere
            // or capsule case must start with that word.
            if (name.rfind("sphere", 0) == 0)
                collider = &AddOnSweptBody<SphereCollider>(c.name);
            else if (name.rfind("capsule", 0) == 0)
                collider = &AddOnSweptBody<CapsuleCollider>(c.name);
            else
                collider = &AddOnSweptBody<BoxCollider>(c.name);
            ASSERT_NE(collider->GetShape(), nullptr) << c.name;
            const float storedBefore = c.stored(*collider);
            const float shapeBefore = c.onShape(*collider);
            PhysicsKitCCDSkeleton* skeleton = collider->GetShape()->GetCCDSkeleton();
            // The rounds of a case share one message, so a line left from the previous bad value
            // would satisfy the check below.
            m_Log->Clear();
            c.set(*collider, bad);
            EXPECT_TRUE(m_Log->HasError(c.message)) << c.name << " " << bad;
            EXPECT_EQ(c.stored(*collider), storedBefore) << c.name << " " << bad;
            EXPECT_EQ(c.onShape(*collider), shapeBefore) << c.name << " " << bad;
            // Comparing the pointer shows that the skeleton was kept, not dropped and built anew.
            EXPECT_EQ(collider->GetShape()->GetCCDSkeleton(), skeleton) << c.name << " " << bad;
            EXPECT_TRUE(ShapeSizeBoundsAreFinite(collider->GetBounds())) << c.name << " " << bad;
            // The next usable size is taken as ever.
            c.set(*collider, 3.0F);
            EXPECT_EQ(c.stored(*collider), 3.0F) << c.name;
            // Asks for a change and not for 3, which leaves open how the shape expresses its size.
            EXPECT_NE(c.onShape(*collider), shapeBefore) << c.name;
            EXPECT_NE(collider->GetShape()->GetCCDSkeleton(), nullptr) << c.name;
        }
    }
}

TEST_F(ShapeSizeScriptCallTest, AScaleTheShapeCannotTakeLeavesItTheSkeletonOfTheSizeItKept)
{
    SphereCollider& sphere = AddOnSweptBody<SphereCollider>("Ball");
    ASSERT_NE(sphere.GetShape(), nullptr);
    PhysicsKitCCDSkeleton* skeleton = sphere.GetShape()->GetCCDSkeleton();
    // One infinite axis is enough to make the scaled radius unusable.
    sphere.GetGameObject().GetTransform()->SetLocalScale(Vector3f(kShapeSizeInf, 1, 1));
    EXPECT_EQ(sphere.GetShape()->GetRadius(), 0.5F);
    EXPECT_EQ(sphere.GetShape()->GetCCDSkeleton(), skeleton);
    // A usable scale again: a new skeleton for the new size.
    sphere.GetGameObject().GetTransform()->SetLocalScale(Vector3f(2, 1, 1));
    // The radius 0.5 times 2 gives 1.0, although the other two axes stay at 1.
    EXPECT_EQ(sphere.GetShape()->GetRadius(), 1.0F);
    EXPECT_NE(sphere.GetShape()->GetCCDSkeleton(), nullptr);
}

TEST_F(ShapeSizeScriptCallTest, ColliderRaysOfAnyFiniteLengthHitAndOthersMiss)
{
    SphereCollider& target = Add<SphereCollider>(MakeActive("Target", Vector3f(0, 0, 10)));
    // The origin and the unlimited range are fixed, so the direction's length is all that differs
    // between casts.
    auto cast = [&](const Vector3f& direction, ScriptRaycastHit& hit) {
        ScriptRay ray{Vector3f(0, 0, 0), direction};
        return ScriptCallEntry<ShapeSizeColliderRaycast>("OrvelEngine.Collider::INTERNAL_CALL_Internal_Raycast")(
            GetOrCreateScriptObject(&target), &ray, &hit, kShapeSizeInf);
    };
    // Lengths whose square is beyond the float range among them.
    for (float length : {1.0F, 50.0F, 1e20F, 3e38F})
    {
        ScriptRaycastHit hit{};
        ASSERT_TRUE(cast(Vector3f(0, 0, length), hit)) << length;
        // The sphere of radius 0.5 at z = 10 is entered at 9.5. The distance is in world units, so
        // it must not vary with the direction's length, not even for 1e20, whose square 1e40 no
        // float can hold.
        EXPECT_NEAR(hit.distance, 9.5F, 1e-4F) << length;
        EXPECT_EQ(hit.collider, GetOrCreateScriptObject(&target)) << length;
    }
    ScriptRaycastHit hit{};
    const Vector3f unusable[] = {Vector3f(0, 0, kShapeSizeNaN), Vector3f(0, 0, kShapeSizeInf), Vector3f(0, 0, 0)};
    for (const Vector3f& direction : unusable)
    {
        // Cleared each time, so the null collider below speaks for this cast alone.
        hit = ScriptRaycastHit{};
        EXPECT_FALSE(cast(direction, hit)) << direction.z;
        EXPECT_EQ(hit.collider, nullptr);
    }
}
} // namespace
} // namespace PhysicsScriptTest
