/*
 * Test support that stands up a physics SDK with a single scene, builds simple actors in it and
 * steps it, while an error sink collects what the kit reports. The scene class hands its own sink
 * to both the SDK and cooking, so messages from either end up in the same lists. An in-memory
 * stream holds cooked data, written first and then read back from the start, and a C-heap
 * allocator serves the controller library.
 */
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"

// A growable byte stream for cooked meshes.
class ByteVectorKitStream final : public PhysicsKitStream
{
public:
    std::vector<uint8_t> bytes;
    size_t readPosition = 0;

    // All or nothing: with 10 bytes stored and 8 read, a request for 4 more fails since 12 > 10,
    // and readPosition stays at 8.
    bool ReadBuffer(void* destination, uint32_t n) override
    {
        if (readPosition + n > bytes.size())
            return false;
        std::memcpy(destination, bytes.data() + readPosition, n);
        readPosition += n;
        return true;
    }
    // Appends at the end whatever readPosition is, so reading and writing don't disturb each
    // other.
    void StoreBuffer(const void* source, uint32_t n) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(source);
        bytes.insert(bytes.end(), p, p + n);
    }
};

// Keeps every message the kit sends.
class RecordingKitErrorSink final : public PhysicsKitErrorSink
{
public:
    std::vector<std::string> errors;
    std::vector<std::string> printed;

    // Code 206 with message "x" is kept as "206: x"; the last two arguments are dropped.
    void ReportError(int code, const char* message, const char*, int) override { errors.push_back(std::to_string(code) + ": " + message); }
    int ReportAssertionViolation(const char* message, const char*, int) override
    {
        // Shares the list with errors, so a check that errors is empty catches assertions too.
        errors.push_back(std::string("assert: ") + message);
        return 0;
    }
    void Print(const char* message) override { printed.push_back(message); }
};

// The controller library's blocks, straight from the C heap.
struct MallocKitAllocator final : public PhysicsKitUserAllocator
{
    void* Malloc(size_t size) override { return std::malloc(size); }
    void* MallocDebug(size_t size, const char*, int) override { return std::malloc(size); }
    void* Realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void Free(void* memory) override { std::free(memory); }
};

// An SDK with one scene and helpers that build the common actors.
class PhysicsKitTestScene
{
public:
    explicit PhysicsKitTestScene(Vector3f gravity = Vector3f(0.0F, -9.81F, 0.0F))
    {
        sdk = CreatePhysicsKitSDK(&sink);
        InitPhysicsKitCooking(&sink);
        PhysicsKitSceneDesc desc;
        desc.gravity = gravity;
        scene = sdk->CreateScene(desc);
        // Replaces the description's default of fixed 1/60 steps.
        scene->SetTiming(1.0F, 8, kKitTimeStepVariable);
    }
    // The body runs before members are destroyed, so sink still exists while cooking and the SDK
    // shut down.
    ~PhysicsKitTestScene()
    {
        ClosePhysicsKitCooking();
        ReleasePhysicsKitSDK(sdk);
    }

    static PhysicsKitPose At(Vector3f p, Quaternionf q = Quaternionf())
    {
        PhysicsKitPose pose;
        pose.position = p;
        pose.rotation = q;
        return pose;
    }
    static PhysicsKitShapeDesc Box(Vector3f halfExtents, uint16_t group = 0)
    {
        PhysicsKitShapeDesc s;
        s.type = kKitShapeBox;
        s.dimensions = halfExtents;
        s.group = group;
        return s;
    }
    static PhysicsKitShapeDesc Sphere(float radius, uint16_t group = 0)
    {
        PhysicsKitShapeDesc s;
        s.type = kKitShapeSphere;
        s.radius = radius;
        s.group = group;
        return s;
    }

    PhysicsKitActor* Static(const PhysicsKitShapeDesc& shape, Vector3f position)
    {
        // desc.body stays null, which is what makes the actor static.
        PhysicsKitActorDesc desc;
        desc.globalPose = At(position);
        desc.shapes.push_back(shape);
        return scene->CreateActor(desc);
    }
    PhysicsKitActor* Dynamic(const std::vector<PhysicsKitShapeDesc>& shapes, Vector3f position, float mass = 1.0F)
    {
        PhysicsKitBodyDesc body;
        body.mass = mass;
        // Overrides the default of 0.05, so damping doesn't slow a test body's spin.
        body.angularDamping = 0.0F;
        PhysicsKitActorDesc desc;
        desc.globalPose = At(position);
        // Points at a local, valid only until this function returns.
        desc.body = &body;
        desc.shapes = shapes;
        return scene->CreateActor(desc);
    }
    PhysicsKitActor* Dynamic(const PhysicsKitShapeDesc& shape, Vector3f position, float mass = 1.0F)
    {
        return Dynamic(std::vector<PhysicsKitShapeDesc>{shape}, position, mass);
    }
    void Step(float dt, int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            scene->Simulate(dt);
            scene->FlushStream();
            scene->FetchResults(true);
        }
    }

    RecordingKitErrorSink sink;
    PhysicsKitSDK* sdk = nullptr;
    PhysicsKitScene* scene = nullptr;
};

// The direction is passed on as given, so the caller must supply unit length.
inline PhysicsKitRay KitRay(Vector3f origin, Vector3f direction) { return PhysicsKitRay{origin, direction}; }
