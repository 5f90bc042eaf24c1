/*
 * Checks the kit's start and stop, engine parameters, scene creation and allocator from the
 * outside. The first test follows the order a host goes through: create the SDK, initialise
 * cooking, cook, close cooking, release the SDK, after both start calls have first been made to
 * fail. The parameter and scene tests work on a PhysicsKitTestScene, which supplies the SDK, a
 * scene and the error sink. The allocator tests compare the live allocation count with a baseline
 * taken at their start rather than with zero, so blocks that are already held do not disturb them.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitAllocator.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestHooks.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

TEST(PhysicsKitStart, InjectedFailuresMakeTheNextStartFailOnce)
{
    RecordingKitErrorSink sink;
    // Both failures are armed together and each is used up by one call, so the second create and
    // the second cooking start below succeed with the same sink.
    SetPhysicsKitStartFailures(true, true);
    EXPECT_EQ(CreatePhysicsKitSDK(&sink), nullptr);
    EXPECT_FALSE(InitPhysicsKitCooking(&sink));

    // Without cooking nothing cooks.
    const Vector3f corners[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const uint32_t triangle[] = {0, 1, 2};
    PhysicsKitTriangleMeshDesc mesh;
    mesh.vertexCount = 3;
    mesh.vertices = corners;
    mesh.triangleCount = 1;
    mesh.indices = triangle;
    ByteVectorKitStream stream;
    EXPECT_FALSE(CookPhysicsKitTriangleMesh(mesh, stream));

    PhysicsKitSDK* sdk = CreatePhysicsKitSDK(&sink);
    ASSERT_NE(sdk, nullptr);
    EXPECT_TRUE(InitPhysicsKitCooking(&sink));
    EXPECT_TRUE(CookPhysicsKitTriangleMesh(mesh, stream));
    ClosePhysicsKitCooking();
    // Mesh and stream are the ones that cooked before the close, so the closed cooking state alone
    // makes this call fail.
    EXPECT_FALSE(CookPhysicsKitTriangleMesh(mesh, stream));
    ReleasePhysicsKitSDK(sdk);
}

TEST(PhysicsKitStart, AnSDKNeedsAnErrorSink)
{
    EXPECT_EQ(CreatePhysicsKitSDK(nullptr), nullptr);
}

TEST(PhysicsKitStart, TheEngineParametersAreReadBackAsWritten)
{
    PhysicsKitTestScene kit;
    struct Case { int32_t parameter; float value; };
    const Case cases[] = {{kKitParameterSkinWidth, 0.01F}, {kKitParameterDefaultSleepLinearVelocitySquared, 0.0225F},
                          {kKitParameterDefaultSleepAngularVelocitySquared, 0.0196F}, {kKitParameterBounceThreshold, -2.0F},
                          {kKitParameterMaxAngularVelocity, 7.0F}, {kKitParameterContinuousCollision, 1.0F},
                          {kKitParameterContinuousCollisionEpsilon, 0.01F}, {kKitParameterStartupOption, 0.0F}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(kit.sdk->SetParameter(c.parameter, c.value)) << c.parameter;
        EXPECT_EQ(kit.sdk->GetParameter(c.parameter), c.value) << c.parameter;
    }
    // NaN is refused without touching the stored value: the skin width is still the 0.01 from the
    // first table row.
    EXPECT_FALSE(kit.sdk->SetParameter(kKitParameterSkinWidth, std::nanf("")));
    EXPECT_EQ(kit.sdk->GetParameter(kKitParameterSkinWidth), 0.01F);
    EXPECT_FALSE(kit.sdk->SetParameter(12345, 1.0F));
    EXPECT_FALSE(kit.sink.errors.empty());
}

TEST(PhysicsKitStart, ScenesAreCreatedAndReleasedThroughTheSDK)
{
    PhysicsKitTestScene kit;
    PhysicsKitSceneDesc bad;
    bad.gravity = Vector3f(0.0F, std::numeric_limits<float>::infinity(), 0.0F);
    EXPECT_EQ(kit.sdk->CreateScene(bad), nullptr);
    PhysicsKitScene* second = kit.sdk->CreateScene(PhysicsKitSceneDesc());
    ASSERT_NE(second, nullptr);
    // The fixture's own scene plus this one; the description with infinite gravity left no scene
    // behind.
    EXPECT_EQ(kit.sdk->GetSceneCount(), 2U);
    kit.sdk->ReleaseScene(*second);
    EXPECT_EQ(kit.sdk->GetSceneCount(), 1U);
}

TEST(PhysicsKitAllocator, BlocksAreAlignedAndCountedFromManyThreads)
{
    long before = PhysicsKitLiveAllocationCount();
    std::atomic<int> misaligned{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&misaligned, t] {
            std::vector<void*> blocks;
            for (int i = 0; i < 2000; ++i)
            {
                // Sizes run from 1 to 300 bytes and differ by thread: i = 3 in thread 2 gives 1 +
                // 113 % 300 = 114. The smallest is one byte, which is why the memset below writes
                // just one.
                void* p = PhysicsKitAllocate(1 + (size_t)((i * 37 + t) % 300));
                if (reinterpret_cast<uintptr_t>(p) % 16 != 0)
                    ++misaligned;
                std::memset(p, t, 1);
                blocks.push_back(p);
                // Every third block goes back at once and the rest at the end, so allocations and
                // frees interleave across the four threads. Of 2000 blocks each thread holds 1333
                // until its last loop.
                if (i % 3 == 0)
                {
                    PhysicsKitFree(blocks.back());
                    blocks.pop_back();
                }
            }
            for (void* p : blocks)
                PhysicsKitFree(p);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(misaligned.load(), 0);
    EXPECT_EQ(PhysicsKitLiveAllocationCount(), before);
    void* wide = PhysicsKitAllocate(64, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0U);
    PhysicsKitFree(wide);
}

TEST(PhysicsKitAllocator, BulletMemoryGoesThroughTheKitAllocatorAndComesBack)
{
    long before = PhysicsKitLiveAllocationCount();
    {
        // The fixture lives in an inner block because its destructor has to give its memory back
        // before the final count is compared.
        PhysicsKitTestScene kit;
        kit.Static(PhysicsKitTestScene::Box(Vector3f(5, 1, 5)), Vector3f(0, -1, 0));
        kit.Dynamic(PhysicsKitTestScene::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(0, 1, 0));
        kit.Step(0.02F, 10);
        EXPECT_GT(PhysicsKitLiveAllocationCount(), before);
    }
    EXPECT_EQ(PhysicsKitLiveAllocationCount(), before);
}
