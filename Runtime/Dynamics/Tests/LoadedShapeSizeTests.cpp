// Sizes that are not finite read from a file into colliders whose shapes are
// live: refused with an error, and the component takes back the size its
// shape kept, so that the two agree and a later rebuild has a size to use.
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
// NaN and infinity need separate rows: NaN fails every ordered comparison, while infinity compares
// like a very large number, so a check that catches one can miss the other.
constexpr float kLoadedSizeNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kLoadedSizeInf = std::numeric_limits<float>::infinity();

// One row of the table. The rows are brace-initialised by position, so a field added or moved here
// must be added or moved in each row too.
struct LoadedShapeSizeCase
{
    const char* name;
    // Puts the collider on the holder with finite sizes already set, so that there is a known good
    // size to fall back to.
    std::function<Collider&(GameObject&)> add;
    // Streamed fields and the values the file gives them.
    std::vector<std::pair<std::string, float>> loaded;
    // Each of these must be logged exactly once by the load; a row with two bad fields lists two.
    std::vector<std::string> messages;
    // The component's sizes and its shape's, in a fixed order.
    std::function<std::vector<float>(const Collider&)> fieldSizes;
    // Compared only with its own earlier result, never with fieldSizes, so the two lists need not
    // match in length or meaning.
    std::function<std::vector<float>(const PhysicsKitShape&)> shapeSizes;
};

class LoadedShapeSizeTest : public PhysicsTest
{
protected:
    // The collider's own bytes with some fields changed, read back into it
    // and woken as a load wakes it.
    static void LoadInto(Collider& collider, const std::vector<std::pair<std::string, float>>& values)
    {
        // The bytes and the type tree must come from the same collider with the same flags,
        // because the walk's offsets are used to index these bytes.
        std::vector<uint8_t> bytes = WriteObjectBytes(collider, 0);
        const TypeTree tree = BuildObjectTree(collider, 0);
        const TypeTreeWalk walk = WalkTypeTree(tree, bytes);
        // The ASSERT macros return from the enclosing function, which is why this helper has to
        // return void.
        ASSERT_TRUE(walk.error.empty()) << walk.error;
        for (const auto& [path, value] : values)
        {
            const WalkedField* field = walk.Find(path);
            ASSERT_NE(field, nullptr) << path;
            // Keeps the copy below to a single float: a path such as m_Size would span the whole
            // vector and stop here, while m_Size.y passes.
            ASSERT_EQ(field->end - field->begin, sizeof(float)) << path;
            // The field's offset need not suit a float's alignment, so the value is copied in
            // bytewise.
            std::memcpy(bytes.data() + field->begin, &value, sizeof(float));
        }
        // The fields not listed go back in with the bytes they were written with, so only the
        // listed ones change.
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { collider.ReadObjectData(transfer); }));
        collider.AwakeAfterLoad(kAwakeLoadedFromFile);
    }
};
} // namespace

TEST_F(LoadedShapeSizeTest, ALoadedSizeThatIsNotFiniteIsRefusedAndTheComponentTakesBackTheKeptSize)
{
    // The casts in these readers are unchecked, so a row must pair each reader with the add
    // function that makes its collider type.
    const auto boxSizes = [](const Collider& c) {
        const Vector3f& s = static_cast<const BoxCollider&>(c).GetSize();
        return std::vector<float>{s.x, s.y, s.z};
    };
    const auto boxShape = [](const PhysicsKitShape& s) {
        const Vector3f d = s.GetDimensions();
        return std::vector<float>{d.x, d.y, d.z};
    };
    const auto sphereSizes = [](const Collider& c) { return std::vector<float>{static_cast<const SphereCollider&>(c).GetRadius()}; };
    const auto capsuleSizes = [](const Collider& c) {
        const auto& capsule = static_cast<const CapsuleCollider&>(c);
        return std::vector<float>{capsule.GetRadius(), capsule.GetHeight()};
    };
    const auto radiusShape = [](const PhysicsKitShape& s) { return std::vector<float>{s.GetRadius()}; };
    const auto capsuleShape = [](const PhysicsKitShape& s) { return std::vector<float>{s.GetRadius(), s.GetHeight()}; };
    // The return type is spelled out because plain deduction would return the box by value instead
    // of a reference to the live component.
    const auto addBox = [](GameObject& o) -> Collider& {
        BoxCollider& box = AddComponent<BoxCollider>(o);
        box.SetSize(Vector3f(2, 3, 4));
        return box;
    };
    const auto addSphere = [](GameObject& o) -> Collider& {
        SphereCollider& sphere = AddComponent<SphereCollider>(o);
        sphere.SetRadius(1.5F);
        return sphere;
    };
    const auto addCapsule = [](GameObject& o) -> Collider& {
        CapsuleCollider& capsule = AddComponent<CapsuleCollider>(o);
        capsule.SetRadius(0.75F);
        capsule.SetHeight(4.0F);
        return capsule;
    };
    const auto addRay = [](GameObject& o) -> Collider& {
        RaycastCollider& ray = AddComponent<RaycastCollider>(o);
        ray.SetLength(2.5F);
        return ray;
    };
    const auto raySizes = [](const Collider& c) { return std::vector<float>{static_cast<const RaycastCollider&>(c).GetLength()}; };
    // A ray's shape gives its length as its height.
    const auto rayShape = [](const PhysicsKitShape& s) { return std::vector<float>{s.GetHeight()}; };
    const std::string boxMessage = "BoxCollider size must be a finite vector; the old size is kept.";
    const std::string sphereMessage = "SphereCollider radius must be a finite number; the old radius is kept.";
    const std::string radiusMessage = "CapsuleCollider radius must be a finite number; the old radius is kept.";
    const std::string heightMessage = "CapsuleCollider height must be a finite number; the old height is kept.";
    const std::string rayMessage = "RaycastCollider length must be a finite number; the old length is kept.";
    // The second box row mixes good and bad: the box starts at (2, 3, 4) and the file gives x = 5
    // and z = minus infinity. The size is refused as a whole, so x must return to 2 as well.
    const std::vector<LoadedShapeSizeCase> cases = {
        {"box size NaN", addBox, {{"m_Size.y", kLoadedSizeNaN}}, {boxMessage}, boxSizes, boxShape},
        {"box size infinite", addBox, {{"m_Size.x", 5.0F}, {"m_Size.z", -kLoadedSizeInf}}, {boxMessage}, boxSizes, boxShape},
        {"sphere radius NaN", addSphere, {{"m_Radius", kLoadedSizeNaN}}, {sphereMessage}, sphereSizes, radiusShape},
        {"sphere radius infinite", addSphere, {{"m_Radius", kLoadedSizeInf}}, {sphereMessage}, sphereSizes, radiusShape},
        {"capsule radius NaN", addCapsule, {{"m_Radius", kLoadedSizeNaN}}, {radiusMessage}, capsuleSizes, capsuleShape},
        {"capsule height infinite", addCapsule, {{"m_Height", kLoadedSizeInf}}, {heightMessage}, capsuleSizes, capsuleShape},
        {"capsule radius and height NaN", addCapsule, {{"m_Radius", kLoadedSizeNaN}, {"m_Height", kLoadedSizeNaN}},
         {radiusMessage, heightMessage}, capsuleSizes, capsuleShape},
        {"ray length NaN", addRay, {{"m_Length", kLoadedSizeNaN}}, {rayMessage}, raySizes, rayShape},
        {"ray length infinite", addRay, {{"m_Length", -kLoadedSizeInf}}, {rayMessage}, raySizes, rayShape},
    };
    for (const LoadedShapeSizeCase& c : cases)
    {
        // Rows share messages, so without this the second box row would count two where one is
        // expected.
        m_Log.Clear();
        GameObject& holder = MakeObject("Holder", Vector3f(0, 0, 5));
        Collider& collider = c.add(holder);
        // The shape must be live before the load, or there would be no kept size to take back.
        ASSERT_NE(collider.GetShape(), nullptr) << c.name;
        const std::vector<float> fieldsBefore = c.fieldSizes(collider);
        const std::vector<float> shapeBefore = c.shapeSizes(*collider.GetShape());

        LoadInto(collider, c.loaded);
        for (const std::string& message : c.messages)
        {
            EXPECT_EQ(CountLogged(message), 1) << c.name << ": " << message;
        }
        // The shape is fetched afresh each time, since a pointer held from before could be stale
        // if the shape was replaced.
        ASSERT_NE(collider.GetShape(), nullptr) << c.name;
        EXPECT_EQ(c.shapeSizes(*collider.GetShape()), shapeBefore) << c.name << ": the shape keeps its size";
        // Exact comparison suits values that should come back unchanged, and a NaN left in a field
        // fails it because NaN equals nothing, itself included.
        EXPECT_EQ(c.fieldSizes(collider), fieldsBefore) << c.name << ": the component holds the size its shape kept";

        // A rebuild uses the component's size: the one the shape had.
        collider.SetEnabled(false);
        collider.SetEnabled(true);
        ASSERT_NE(collider.GetShape(), nullptr) << c.name << ": a rebuild makes a shape again";
        // A field that had kept a loaded value would show up here, such as the 5 in the box's x.
        EXPECT_EQ(c.shapeSizes(*collider.GetShape()), shapeBefore) << c.name;
        // The rows place their holders at the same spot, so each is removed before the next. The
        // collider reference must not be used after this.
        DestroyObjectImmediate(&holder);
    }
}
