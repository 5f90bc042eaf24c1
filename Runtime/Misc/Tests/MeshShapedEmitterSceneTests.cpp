// A level whose particle system emits from the surface of a mesh in the same
// file, loaded by the launched player and run for a second of its frames:
// every particle alive then was placed on the mesh.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// A roof: two slopes of different sizes meeting at a ridge, so that the
// surface is not flat and its triangles are not alike.
const Vector3f kRoofPositions[] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 1, 1), Vector3f(4, 1, 1),
                                   Vector3f(0, 0, 3), Vector3f(4, 0, 3)};
// Three indices make a triangle, four triangles in all. The first two form the slope from z = 0 up
// to the ridge at z = 1, the last two the longer slope down to z = 3. Vertices 2 and 3 are the
// ridge and are shared by both slopes.
const uint16_t kRoofIndices[] = {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5};

// Tries the regions around the triangle one by one: a corner, then an edge once the products for
// its two ends are known, and the inside last. Each early return relies on the earlier tests
// having failed, so their order matters.
Vector3f ClosestOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Barycentric projection, clamped to the triangle by the edge checks.
    const Vector3f ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const Vector3f bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    // The unscaled weight of corner c; zero or less means that p projects onto edge ab or beyond
    // it. vb and va play the same part for b and a.
    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 is the squared length of ab, so the quotient is the fraction of the way from a to b.
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const Vector3f cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Scales the three weights so that they add up to 1. With a = (0,0,0), b = (0,1,1), c =
    // (4,0,0) and p = (1,1,0), va, vb and vc are 8, 16 and 8. The result is a + ab * 0.5 + ac *
    // 0.25 = (1, 0.5, 0.5).
    const float denominator = 1.0F / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

// The smallest distance to any of the four triangles. It has no sign, so a point above the roof
// and one below it count alike.
float DistanceToRoof(const Vector3f& p)
{
    float best = INFINITY;
    for (size_t t = 0; t < std::size(kRoofIndices); t += 3)
    {
        const Vector3f q = ClosestOnTriangle(p, kRoofPositions[kRoofIndices[t]], kRoofPositions[kRoofIndices[t + 1]],
                                             kRoofPositions[kRoofIndices[t + 2]]);
        best = std::min(best, Magnitude(p - q));
    }
    return best;
}

// Goes over the sides of every triangle, so the ridge and the diagonals inside the slopes count as
// edges too. Shared sides are measured twice, which does not alter the minimum.
float DistanceToRoofEdges(const Vector3f& p)
{
    float best = INFINITY;
    for (size_t t = 0; t < std::size(kRoofIndices); t += 3)
        for (int edge = 0; edge < 3; ++edge)
        {
            const Vector3f a = kRoofPositions[kRoofIndices[t + edge]];
            // The remainder closes the triangle: side 2 runs from the third corner back to the
            // first.
            const Vector3f b = kRoofPositions[kRoofIndices[t + (edge + 1) % 3]];
            // Clamping keeps the nearest point on the side. For the side from (4,0,0) to (0,0,0)
            // and p = (5,0,0) the quotient is -4 / 16 = -0.25, which becomes 0, so the distance is
            // 1, measured to the end point.
            const float along = std::clamp(Dot(p - a, b - a) / SqrMagnitude(b - a), 0.0F, 1.0F);
            best = std::min(best, Magnitude(p - (a + (b - a) * along)));
        }
    return best;
}

// The parameter is the placement mode given to the shape module. The player is already launched
// when the test body rewrites the level, so the rewrite has to come before LoadLevel.
class MeshShapedEmitterSceneTest : public player_test::PlayerBundleTest, public ::testing::WithParamInterface<int32_t>
{
protected:
    void SetUp() override
    {
        PlayerBundleTest::SetUp();
        WriteBundle();
        LaunchQuietly();
    }
    void TearDown() override
    {
        ShutdownLaunchedPlayer();
        PlayerBundleTest::TearDown();
    }

    // The forest level rewritten: the roof mesh and an emitter on it, its
    // particles still where they were placed (no speed, no gravity).
    void WriteForest(int32_t placement)
    {
        std::string levelFile, sharedAssets;
        int32_t index = -1;
        // Supplies the file name behind the level's name; the built scene is written under that
        // name in the data folder below.
        ASSERT_TRUE(ResolveLevelFiles("Forest", -1, levelFile, sharedAssets, index));
        SceneFileBuilder file;
        auto* roof = static_cast<Mesh*>(SceneFileBuilder::Make(Mesh::kClassID));
        roof->SetName("Roof");
        roof->SetVertices(kRoofPositions, std::size(kRoofPositions));
        ASSERT_TRUE(roof->SetIndices(kRoofIndices, std::size(kRoofIndices), 0, kMeshTopologyTriangles, kSetIndices16Bit));
        file.Add(file.Keep(*roof));
        GameObject& emitter = file.MakeGameObject("Emitter");
        auto& system = file.AddComponent<ParticleSystem>(emitter);
        system.GetSettings().randomSeed = 11;
        system.GetInitialModule().startSpeed.SetScalar(0);
        // Ten seconds outlast the one second that is run, so no particle reaches the end of its
        // life before the check.
        system.GetInitialModule().startLifetime.SetScalar(10);
        system.GetEmissionModule().SetEnabled(true);
        system.GetEmissionModule().rate.SetScalar(60);
        ShapeModule& shape = system.GetShapeModule();
        shape.SetEnabled(true);
        shape.type = ShapeModule::kMesh;
        shape.placementMode = placement;
        shape.mesh = PPtr<Mesh>(roof);
        ASSERT_TRUE(file.Write(DataFolder() + "/" + levelFile));
    }

    // Returns null unless exactly one particle system is loaded, so both a missing emitter and a
    // surplus one fail the test.
    static ParticleSystem* LoadedEmitter()
    {
        std::vector<Object*> systems;
        FindAllObjectsOfClass(ParticleSystem::kClassID, &systems, false);
        return systems.size() == 1 ? static_cast<ParticleSystem*>(systems[0]) : nullptr;
    }

    // Frames of the player loop until a second of game time has passed.
    static void RunOneSecond()
    {
        const float start = TimeManager::Get()->GetTime();
        // The frame limit ends the loop even if game time stands still; with the sleep below that
        // takes at least about five seconds.
        for (int frame = 0; frame < 1000 && TimeManager::Get()->GetTime() - start < 1.0F; ++frame)
        {
            EngineRunFrame();
            SleepSeconds(0.005);
        }
    }
};

TEST_P(MeshShapedEmitterSceneTest, AfterASecondEveryParticleLiesOnTheLoadedMesh)
{
    const int32_t placement = GetParam();
    WriteForest(placement);
    LoadLevel("Forest", LevelLoadMode::kReplace);
    ParticleSystem* system = LoadedEmitter();
    ASSERT_NE(system, nullptr);
    // The 12 indices make 4 triangles. Checked before any frame runs, it shows that the emitter
    // found its mesh after loading.
    ASSERT_EQ(system->GetShapeModule().GetMeshTriangleCount(), 4u);
    RunOneSecond();
    const ParticleArrays& particles = system->GetParticles();
    // Without a minimum count the loop below could pass with nothing to check. At a rate of 60 a
    // second the limit of 5 leaves plenty of room.
    ASSERT_GE(particles.GetCount(), 5u);
    bool offTheGround = false;
    for (size_t i = 0; i < particles.GetCount(); ++i)
    {
        const Vector3f p = particles.position[i];
        ASSERT_LT(DistanceToRoof(p), 1e-4F) << i << ": " << p.x << ", " << p.y << ", " << p.z;
        if (placement == ShapeModule::kVertex)
        {
            bool onVertex = false;
            for (const Vector3f& vertex : kRoofPositions)
                onVertex = onVertex || Magnitude(p - vertex) < 1e-4F;
            ASSERT_TRUE(onVertex) << i;
        }
        if (placement == ShapeModule::kEdge)
        {
            ASSERT_LT(DistanceToRoofEdges(p), 1e-4F) << i;
        }
        // The origin is itself a corner of the roof, so particles all left there would pass every
        // distance check. At least one has to lie higher than the base.
        offTheGround = offTheGround || p.y > 0.01F;
    }
    EXPECT_TRUE(offTheGround);
}

INSTANTIATE_TEST_SUITE_P(Placements, MeshShapedEmitterSceneTest,
                         ::testing::Values(ShapeModule::kVertex, ShapeModule::kEdge, ShapeModule::kTriangle),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             // Gives each instance a readable name suffix in place of its index.
                             return info.param == ShapeModule::kVertex ? "Vertex"
                                    : info.param == ShapeModule::kEdge ? "Edge"
                                                                       : "Triangle";
                         });
} // namespace
