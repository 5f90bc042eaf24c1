// Pushes that fit a second of force but not the tick they are applied over.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

namespace
{
bool PushRangeFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int PushRangeErrors(const RecordingKitErrorSink& sink)
{
    int n = 0;
    for (const std::string& e : sink.errors)
        n += e.find("force would make the body's motion leave the float range") != std::string::npos ? 1 : 0;
    return n;
}

struct PushOverLongTick
{
    const char* name;
    bool torque;
    Vector3f value; // a second of it stays in range, two seconds do not
};
} // namespace

TEST(PhysicsKitPushRange, APushThatOverflowsOverALongTickIsDroppedAndTheBodyStillFalls)
{
    const PushOverLongTick cases[] = {
        {"force", false, Vector3f(2e38F, 0, 0)},
        // A sphere of radius 0.5 and mass 1 has an inverse inertia of 10.
        {"torque", true, Vector3f(0, 0, 2e37F)},
    };
    for (const PushOverLongTick& push : cases)
    {
        SCOPED_TRACE(push.name);
        PhysicsKitTestScene kit;
        PhysicsKitActor* body = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(0, 100, 0));
        ASSERT_NE(body, nullptr);
        const bool accepted = push.torque ? body->AddTorque(push.value, kKitForce, true) : body->AddForce(push.value, kKitForce, true);
        ASSERT_TRUE(accepted) << "a second of it is in range";
        EXPECT_EQ(PushRangeErrors(kit.sink), 0);
        kit.Step(2.0F);
        EXPECT_EQ(PushRangeErrors(kit.sink), 1);
        EXPECT_TRUE(PushRangeFinite(body->GetLinearVelocity()));
        EXPECT_TRUE(PushRangeFinite(body->GetAngularVelocity()));
        EXPECT_TRUE(PushRangeFinite(body->GetGlobalPosition()));
        // Only the push is dropped: two seconds of gravity still act.
        EXPECT_NEAR(body->GetLinearVelocity().y, -9.81F * 2.0F, 1e-3F);
        EXPECT_EQ(body->GetLinearVelocity().x, 0.0F);
    }
}

namespace
{
// A cloth of one triangle, far from everything, floating. A scene with cloth
// starts its bodies' first tick inside Bullet's step, after Bullet has put the
// step's gravity into their summed force.
struct PushRangeFloatingCloth
{
    explicit PushRangeFloatingCloth(PhysicsKitTestScene& kit) : scene(*kit.scene)
    {
        PhysicsKitClothMeshDesc meshDesc;
        meshDesc.numVertices = (uint32_t)points.size();
        meshDesc.numTriangles = 1;
        meshDesc.points = points.data();
        meshDesc.triangles = triangle.data();
        meshDesc.flags = kKitClothMesh16BitIndices;
        ByteVectorKitStream stream;
        EXPECT_TRUE(CookPhysicsKitClothMesh(meshDesc, stream));
        PhysicsKitClothDesc desc;
        desc.clothMesh = kit.sdk->CreateClothMesh(stream);
        desc.flags = 0;
        desc.meshData.verticesPosBegin = positions.data();
        desc.meshData.maxVertices = (uint32_t)positions.size();
        desc.meshData.numVerticesPtr = &vertexCount;
        cloth = desc.clothMesh != nullptr ? kit.scene->CreateCloth(desc) : nullptr;
    }
    // The cloth writes into the buffers below: it goes before they do.
    ~PushRangeFloatingCloth()
    {
        if (cloth != nullptr)
            scene.ReleaseCloth(*cloth);
    }

    std::vector<Vector3f> points{Vector3f(500, 0, 0), Vector3f(501, 0, 0), Vector3f(500, 0, 1)};
    std::vector<uint16_t> triangle{0, 1, 2};
    std::vector<Vector3f> positions = std::vector<Vector3f>(3);
    uint32_t vertexCount = 0;
    PhysicsKitScene& scene;
    PhysicsKitCloth* cloth = nullptr;
};
} // namespace

TEST(PhysicsKitPushRange, APushDroppedAfterBulletAppliedGravityStillLeavesTheBodyItsGravity)
{
    struct Case
    {
        const char* name;
        bool torque;
        Vector3f value; // a second of it stays in range, two seconds do not
        float stepSeconds; // in ticks of two seconds
    };
    const Case cases[] = {
        {"force, one tick", false, Vector3f(2e38F, 0, 0), 2.0F},
        {"torque, one tick", true, Vector3f(0, 0, 2e37F), 2.0F},
        // The gravity given back has to last into the step's later ticks.
        {"force, two ticks", false, Vector3f(2e38F, 0, 0), 4.0F},
        {"torque, two ticks", true, Vector3f(0, 0, 2e37F), 4.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsKitTestScene kit;
        ASSERT_TRUE(kit.scene->SetTiming(2.0F, 8, kKitTimeStepFixed));
        PushRangeFloatingCloth cloth(kit);
        ASSERT_NE(cloth.cloth, nullptr);
        PhysicsKitActor* body = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(0, 100, 0));
        ASSERT_NE(body, nullptr);
        const bool accepted = c.torque ? body->AddTorque(c.value, kKitForce, true) : body->AddForce(c.value, kKitForce, true);
        ASSERT_TRUE(accepted) << "a second of it is in range";
        kit.Step(c.stepSeconds);
        EXPECT_EQ(PushRangeErrors(kit.sink), 1);
        EXPECT_TRUE(PushRangeFinite(body->GetLinearVelocity()));
        EXPECT_TRUE(PushRangeFinite(body->GetAngularVelocity()));
        EXPECT_TRUE(PushRangeFinite(body->GetGlobalPosition()));
        EXPECT_NEAR(body->GetLinearVelocity().y, -9.81F * c.stepSeconds, 1e-3F) << "gravity acts in every tick";
        EXPECT_EQ(body->GetLinearVelocity().x, 0.0F);
        EXPECT_EQ(body->GetAngularVelocity().z, 0.0F);
    }
}
