// The segment lock of the module's ray casts when the system refuses its
// semaphore: the system calls are stood in for in this test program, failing
// only while a test asks them to.
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <semaphore.h>
#include "Runtime/Dynamics/PhysicsModuleInterface.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
std::atomic<int> g_RefuseOpen{0};
std::atomic<int> g_RefuseClose{0};

template<class Function>
Function* NextDefinition(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int sem_init(sem_t* semaphore, int shared, unsigned int value)
{
    if (int error = g_RefuseOpen.exchange(0); error != 0)
    {
        errno = error;
        return -1;
    }
    static auto* next = NextDefinition<int(sem_t*, int, unsigned int)>("sem_init");
    return next(semaphore, shared, value);
}

extern "C" int sem_destroy(sem_t* semaphore)
{
    static auto* next = NextDefinition<int(sem_t*)>("sem_destroy");
    const int result = next(semaphore);
    if (int error = g_RefuseClose.exchange(0); error != 0)
    {
        errno = error;
        return -1;
    }
    return result;
}

TEST_F(PhysicsTest, ARefusedSemaphoreIsLoggedAndTheRaycastsStillAnswer)
{
    AddComponent<BoxCollider>(MakeObject("Wall", Vector3f(0, 0, 3)));
    const RaycastSegment segments[] = {RaycastSegment{0, Vector3f(0, 0, 0), Vector3f(0, 0, 10)}};
    SegmentHit hits[1];
    {
        g_RefuseOpen = EMFILE;
        PhysicsRaycast raycast;
        EXPECT_TRUE(Logged("Failed to open a semaphore (errno:24)\n"));
        EXPECT_EQ(raycast.IntersectSegments(segments, hits, ~0u, false), 1);
        EXPECT_EQ(hits[0].hit.point, Vector3f(0, 0, 2.5F));
        g_RefuseClose = EBUSY;
    }
    EXPECT_TRUE(Logged("Failed to close a semaphore (errno:16)\n"));
}
