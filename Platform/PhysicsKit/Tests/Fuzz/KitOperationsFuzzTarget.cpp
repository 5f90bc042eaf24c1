// Fuzz entry over a scene's life: the input is a program of calls a game's
// physics makes in any order (actors of the simple and the cooked mesh shapes
// made, moved, pushed, regrouped and released, shapes added and released,
// materials, meshes, joints that may break and be released from their report,
// character controllers moved among them, steps of several lengths and
// queries between them). Besides the sanitizers' checks, nothing the kit hands
// back (reports, hits, overlaps, moved actors) may name an actor, a shape or a
// controller released before.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

namespace
{
// Ends the process on a broken rule. Unlike assert, which NDEBUG removes, std::abort works in
// every build, and the fuzzer records the input that led to it as a crash.
void KitCheck(bool holds)
{
    if (!holds)
        std::abort();
}

// The input as a stream of bytes; past its end every read answers zero.
class Program
{
public:
    // The bytes are borrowed, not copied, so the buffer must outlive the Program.
    Program(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    // True from the start for an empty input. The main loop asks this between operations, so an
    // operation that has begun may run past the end and finish on zeros.
    bool Done() const { return m_At >= m_Size; }
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    // A float from lowest to highest in 256 steps.
    float Range(float lowest, float highest) { return lowest + (highest - lowest) * static_cast<float>(Byte()) / 255.0F; }
    // Takes three bytes, one an axis. Heights start at -2, below the ground's top at 0, so an
    // actor can be made inside the ground.
    Vector3f Position() { return Vector3f(Range(-8, 8), Range(-2, 10), Range(-8, 8)); }
    Vector3f Vector(float limit) { return Vector3f(Range(-limit, limit), Range(-limit, limit), Range(-limit, limit)); }
    template<class T>
    T* Pick(const std::vector<T*>& items)
    {
        // An empty list gives null and takes no byte, which also avoids a remainder by zero. With
        // three items, a byte of 7 picks index 1.
        return items.empty() ? nullptr : items[Byte() % items.size()];
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

// Counts what the kit reports instead of keeping it; an assertion is a fault.
class CountingSink final : public PhysicsKitErrorSink
{
public:
    // An error does not end the run: arbitrary descriptions may be refused, and the program goes
    // on with its next operation.
    void ReportError(int, const char*, const char*, int) override { ++errors; }
    int ReportAssertionViolation(const char*, const char*, int) override
    {
        std::abort();
    }
    void Print(const char*) override {}
    uint32_t errors = 0;
};

// Declared ahead because Reports holds a reference to World, while the bodies of its callbacks
// need the full type and so follow it.
struct World;

// One object answers for four kinds of report. The scene gets it for contacts, triggers and joint
// breaks; each controller gets it through its description's callback.
struct Reports final : PhysicsKitContactReport, PhysicsKitTriggerReport, PhysicsKitJointBreakReport, PhysicsKitControllerHitReport
{
    explicit Reports(World& w) : world(w) {}
    void OnContactNotify(const PhysicsKitContactPair& pair, uint32_t events) override;
    void OnTrigger(PhysicsKitShape& trigger, PhysicsKitShape& other, uint32_t status) override;
    bool OnJointBreak(float force, PhysicsKitJoint& joint) override;
    int32_t OnShapeHit(const PhysicsKitControllerShapeHit& hit) override;
    int32_t OnControllerHit(PhysicsKitController& controller, PhysicsKitController& other) override;
    // A reference, so a callback sees the lists as they stand at that moment. Hence most
    // operations take an entry out of World before they ask the kit to release the object.
    World& world;
    // Each break's answer, read from the program when the step is asked for.
    bool releaseBroken = false;
};

// The fuzz target's own record of what is alive, kept beside the kit's. Operations add what the
// kit made and drop what it released; the callbacks, queries and steps compare what the kit hands
// back with it. A missed update here shows up as a false failure or hides a real one.
struct World
{
    // The program's own actors; a controller's actor is its controller's.
    std::vector<PhysicsKitActor*> actors;
    // Shapes of the program's own actors. A controller's shapes are not listed here, so
    // ChangeShape cannot pick them; Live finds them through the controller.
    std::vector<PhysicsKitShape*> shapes;
    std::vector<PhysicsKitJoint*> joints;
    // Held by index, as a shape description names its material, and not by pointer.
    std::vector<uint16_t> materials;
    std::vector<PhysicsKitController*> controllers;
    // Meshes belong to the SDK and not to the scene, so they are made and released through the
    // SDK.
    std::vector<PhysicsKitConvexMesh*> convexMeshes;
    std::vector<PhysicsKitTriangleMesh*> triangleMeshes;

    // Compares addresses without reading through the argument, so a pointer to something already
    // released can be asked about. The two overloads below do the same.
    bool Live(const PhysicsKitController* controller) const
    {
        return std::find(controllers.begin(), controllers.end(), controller) != controllers.end();
    }
    bool Live(const PhysicsKitActor* actor) const
    {
        if (std::find(actors.begin(), actors.end(), actor) != actors.end())
            return true;
        // Goes through the listed controllers, so a controller must leave the list before it is
        // freed; otherwise this would read a freed one.
        return std::any_of(controllers.begin(), controllers.end(), [&](const PhysicsKitController* c) { return c->GetActor() == actor; });
    }
    bool Live(const PhysicsKitShape* shape) const
    {
        if (std::find(shapes.begin(), shapes.end(), shape) != shapes.end())
            return true;
        // Asks each controller's actor for its present shapes instead of keeping a copy that would
        // have to follow every change to the controller.
        return std::any_of(controllers.begin(), controllers.end(), [&](const PhysicsKitController* c) {
            const PhysicsKitActor* actor = c->GetActor();
            for (uint32_t i = 0; i < actor->GetShapeCount(); ++i)
                if (actor->GetShape(i) == shape)
                    return true;
            return false;
        });
    }
    // Reads each listed shape's actor, so it has to run while all listed shapes still exist, which
    // means before the actor is released.
    void ForgetShapesOf(const PhysicsKitActor* actor)
    {
        shapes.erase(std::remove_if(shapes.begin(), shapes.end(), [&](PhysicsKitShape* s) { return &s->GetActor() == actor; }), shapes.end());
    }
    // Call it once for a newly made actor. A second call would list it twice, and ReleaseActor
    // takes out one entry, leaving a stale one that still counts as live.
    void Adopt(PhysicsKitActor* actor)
    {
        actors.push_back(actor);
        for (uint32_t i = 0; i < actor->GetShapeCount(); ++i)
            shapes.push_back(actor->GetShape(i));
    }
};

void Reports::OnContactNotify(const PhysicsKitContactPair& pair, uint32_t events)
{
    KitCheck(world.Live(pair.actors[0]) && world.Live(pair.actors[1]));
    // A notification without any event would have no reason to be sent, so it counts as a fault.
    KitCheck(events != 0);
    for (uint32_t i = 0; i < pair.pointCount; ++i)
    {
        const PhysicsKitContactPoint& point = pair.points[i];
        // A contact point may come without a shape, but a shape that is named has to be live.
        KitCheck(point.shape0 == nullptr || world.Live(point.shape0));
        KitCheck(point.shape1 == nullptr || world.Live(point.shape1));
    }
}

void Reports::OnTrigger(PhysicsKitShape& trigger, PhysicsKitShape& other, uint32_t status)
{
    KitCheck(world.Live(&trigger) && world.Live(&other));
    // Compared for equality, so the status must be one of the three and not a combination of them.
    KitCheck(status == kKitTriggerEntered || status == kKitTriggerLeft || status == kKitTriggerStays);
}

bool Reports::OnJointBreak(float, PhysicsKitJoint& joint)
{
    // Must come before the erase below: erasing at end() is undefined, so an unknown joint has to
    // stop the run here.
    KitCheck(std::find(world.joints.begin(), world.joints.end(), &joint) != world.joints.end());
    if (releaseBroken)
        world.joints.erase(std::find(world.joints.begin(), world.joints.end(), &joint));
    // True hands the joint to the kit for release, which is why its entry has already gone. With
    // false it stays listed and ChangeJoints may still release it.
    return releaseBroken;
}

int32_t Reports::OnShapeHit(const PhysicsKitControllerShapeHit& hit)
{
    KitCheck(world.Live(hit.controller) && world.Live(hit.shape));
    return 0;
}

int32_t Reports::OnControllerHit(PhysicsKitController& controller, PhysicsKitController& other)
{
    // Besides both being live, a controller must not be reported as hitting itself.
    KitCheck(world.Live(&controller) && world.Live(&other) && &controller != &other);
    return 0;
}

// Static actors may carry a triangle mesh; any actor a convex one.
PhysicsKitShapeDesc ShapeFrom(Program& program, const World& world, bool forStatic = true)
{
    PhysicsKitShapeDesc shape;
    // One byte makes two choices: its remainder by 3 gives a simple shape, and bits 0x30 may
    // replace it with a mesh. For example 0x31 is 49, remainder 1, a box; both bits are set, so it
    // becomes convex if a convex mesh exists and stays a box if not.
    const uint8_t kind = program.Byte();
    shape.type = kind % 3 == 0 ? kKitShapeSphere : kind % 3 == 1 ? kKitShapeBox : kKitShapeCapsule;
    if ((kind & 0x30) == 0x30 && !world.convexMeshes.empty())
    {
        shape.type = kKitShapeConvex;
        shape.convexMesh = world.convexMeshes[program.Byte() % world.convexMeshes.size()];
    }
    else if ((kind & 0x30) == 0x20 && forStatic && !world.triangleMeshes.empty())
    {
        shape.type = kKitShapeTriangleMesh;
        shape.triangleMesh = world.triangleMeshes[program.Byte() % world.triangleMeshes.size()];
    }
    // All sizes are read whatever the type, so the bytes taken here do not depend on it. The lower
    // bound of 0.05 keeps extents and radius above zero even when the input has run out; the
    // height may be zero.
    shape.dimensions = Vector3f(program.Range(0.05F, 3), program.Range(0.05F, 3), program.Range(0.05F, 3));
    shape.radius = program.Range(0.05F, 2);
    shape.height = program.Range(0, 3);
    shape.localPose.position = program.Vector(1);
    const uint8_t flags = program.Byte();
    // Bit 0 has to be set for any trigger flag, and the bits above it, moved down by one, choose
    // which. A byte of 48 has bits 16 and 32 but not bit 0, so it gives the dynamic CCD and
    // no-raycast flags and no trigger.
    shape.flags = ((flags & 1) != 0 ? kKitShapeTriggerFlags & (flags >> 1) : 0) | ((flags & 16) != 0 ? uint32_t{kKitShapeDynamicDynamicCCD} : 0) |
                  ((flags & 32) != 0 ? uint32_t{kKitShapeDisableRaycasting} : 0);
    // Groups run from 0 to 3 throughout, so the pairs ChangeGroups sets are pairs that shapes and
    // actors can really belong to.
    shape.group = program.Byte() % 4;
    if (!world.materials.empty() && (flags & 64) != 0)
        shape.materialIndex = world.materials[program.Byte() % world.materials.size()];
    return shape;
}

void MakeActor(Program& program, World& world, PhysicsKitScene& scene, bool dynamic)
{
    // Caps the scene so that a long input stays quick to run. Nothing more is read on this path,
    // so the next byte is already the next operation.
    if (world.actors.size() >= 48)
        return;
    PhysicsKitActorDesc desc;
    desc.globalPose.position = program.Position();
    // One to three shapes, which leaves room for ChangeShapes to add up to its limit of four.
    const uint8_t shapeCount = 1 + program.Byte() % 3;
    for (uint8_t i = 0; i < shapeCount; ++i)
        desc.shapes.push_back(ShapeFrom(program, world, !dynamic));
    desc.group = program.Byte() % 4;
    // Declared outside the block below because desc.body keeps its address until CreateActor;
    // inside the block it would be gone by then.
    PhysicsKitBodyDesc body;
    if (dynamic)
    {
        body.mass = program.Range(0.1F, 20);
        body.linearVelocity = program.Vector(10);
        body.angularVelocity = program.Vector(5);
        body.linearDamping = program.Range(0, 2);
        const uint8_t flags = program.Byte();
        // Bit 0 makes the body kinematic, bit 1 takes its gravity away, and the rest, moved down
        // by two, choose the frozen axes. A byte of 3 gives the first two and freezes nothing.
        body.flags = kKitBodyDefaultFlags | ((flags & 1) != 0 ? uint32_t{kKitBodyKinematic} : 0) | ((flags & 2) != 0 ? uint32_t{kKitBodyDisableGravity} : 0) |
                     ((flags >> 2) & kKitBodyFrozenMask);
        desc.body = &body;
    }
    // A refused description gives null and leaves World as it was.
    if (PhysicsKitActor* actor = scene.CreateActor(desc))
        world.Adopt(actor);
}

void ReleaseActor(Program& program, World& world, PhysicsKitScene& scene)
{
    PhysicsKitActor* actor = program.Pick(world.actors);
    if (actor == nullptr)
        return;
    // The order matters: this reads the shapes' actors, so it comes before the release. With both
    // lists up to date by then, a report sent during the release that names the actor is caught.
    world.ForgetShapesOf(actor);
    world.actors.erase(std::find(world.actors.begin(), world.actors.end(), actor));
    // Joints that hold this actor stay in world.joints and may be picked later, so the target
    // relies on a joint outliving its actors.
    scene.ReleaseActor(*actor);
}

void ChangeShapes(Program& program, World& world)
{
    PhysicsKitActor* actor = program.Pick(world.actors);
    if (actor == nullptr)
        return;
    const uint8_t what = program.Byte();
    if (what % 2 == 0)
    {
        // Keeps one actor from gathering shapes without end.
        if (actor->GetShapeCount() < 4)
        {
            if (PhysicsKitShape* shape = actor->CreateShape(ShapeFrom(program, world, !actor->IsDynamic())))
                world.shapes.push_back(shape);
        }
        return;
    }
    // Checked before the remainder below, which would otherwise divide by zero.
    const uint32_t count = actor->GetShapeCount();
    if (count == 0)
        return;
    PhysicsKitShape* shape = actor->GetShape(program.Byte() % count);
    // Here the entry is dropped after the release, unlike the other lists, because only the
    // actor's remaining shapes tell whether this one went.
    actor->ReleaseShape(*shape);
    // An actor may keep its last shape; a shape it let go is gone.
    bool kept = false;
    // Compares addresses only, since the shape may no longer exist.
    for (uint32_t i = 0; i < actor->GetShapeCount(); ++i)
        kept = kept || actor->GetShape(i) == shape;
    if (!kept)
        world.shapes.erase(std::find(world.shapes.begin(), world.shapes.end(), shape));
}

// Makes one change to one actor, static or dynamic. Results are ignored because refusal is normal:
// a kinematic body refuses a force, for instance, and a body that is not kinematic refuses
// MoveGlobalPosition.
void Drive(Program& program, World& world)
{
    PhysicsKitActor* actor = program.Pick(world.actors);
    if (actor == nullptr)
        return;
    switch (program.Byte() % 10)
    {
    case 0: actor->SetGlobalPosition(program.Position()); break;
    case 1: actor->MoveGlobalPosition(program.Position()); break;
    // The last part is at least 0.1, so the quaternion cannot have zero length, though its length
    // is seldom one.
    case 2: actor->SetGlobalOrientation(Quaternionf(program.Range(-1, 1), program.Range(-1, 1), program.Range(-1, 1), program.Range(0.1F, 1))); break;
    case 3: actor->SetLinearVelocity(program.Vector(20)); break;
    case 4: actor->AddForce(program.Vector(50), program.Byte() % 4, program.Byte() % 2 == 0); break;
    case 5: actor->AddTorque(program.Vector(20), program.Byte() % 4, true); break;
    case 6: actor->SetGroup(program.Byte() % 4); break;
    case 7: program.Byte() % 2 == 0 ? actor->PutToSleep() : actor->WakeUp(); break;
    case 8: program.Byte() % 2 == 0 ? actor->RaiseBodyFlag(kKitBodyKinematic) : actor->ClearBodyFlag(kKitBodyKinematic); break;
    default: actor->SetMass(program.Range(0.1F, 20)); break;
    }
}

void ChangeShape(Program& program, World& world)
{
    PhysicsKitShape* shape = program.Pick(world.shapes);
    if (shape == nullptr)
        return;
    switch (program.Byte() % 5)
    {
    case 0: shape->SetGroup(program.Byte() % 4); break;
    // Shifts the first trigger flag by 0 to 2 places to reach one of three neighbouring flags, so
    // a solid shape may become a trigger, or stop being one, in the middle of a run.
    case 1: shape->SetFlag(kKitShapeTriggerOnEnter << (program.Byte() % 3), program.Byte() % 2 == 0); break;
    case 2: shape->SetLocalPose(PhysicsKitPose{Quaternionf(), program.Vector(1)}); break;
    // Applied whatever the shape's type, so a sphere may be given box dimensions and, in the next
    // case, a box a radius.
    case 3: shape->SetDimensions(Vector3f(program.Range(0.05F, 3), program.Range(0.05F, 3), program.Range(0.05F, 3))); break;
    default: shape->SetRadius(program.Range(0.05F, 2)); break;
    }
}

void ChangeGroups(Program& program, PhysicsKitScene& scene)
{
    // Both may be the same group, which sets how a group meets itself.
    const uint16_t a = program.Byte() % 4, b = program.Byte() % 4;
    // In the second branch three bits are moved up by one, giving even values from 0 to 14; a byte
    // of 5 becomes 10. Bit 0 stays clear.
    if (program.Byte() % 2 == 0)
        scene.SetGroupCollisionFlag(a, b, program.Byte() % 2 == 0);
    else
        scene.SetActorGroupPairFlags(a, b, (program.Byte() & 7U) << 1);
}

void ChangeMaterials(Program& program, World& world, PhysicsKitScene& scene)
{
    // A byte that divides by 3 releases a material if there is one; all others make one, as does
    // an empty list.
    if (program.Byte() % 3 != 0 || world.materials.empty())
    {
        if (world.materials.size() >= 8)
            return;
        PhysicsKitMaterialDesc desc;
        desc.dynamicFriction = program.Range(0, 1);
        desc.staticFriction = program.Range(0, 1);
        desc.restitution = program.Range(0, 1);
        desc.frictionCombineMode = program.Byte() % 4;
        desc.restitutionCombineMode = program.Byte() % 4;
        if (PhysicsKitMaterial* material = scene.CreateMaterial(desc))
            world.materials.push_back(material->GetMaterialIndex());
        return;
    }
    // Shapes that use a released material fall back to the default one.
    const size_t which = program.Byte() % world.materials.size();
    // The index is turned back into a pointer first, since it may name nothing. Index 0 is not
    // released, but it leaves the list like the others, so new shapes no longer pick it.
    if (PhysicsKitMaterial* material = scene.GetMaterialFromIndex(world.materials[which]); material != nullptr && world.materials[which] != 0)
        scene.ReleaseMaterial(*material);
    world.materials.erase(world.materials.begin() + static_cast<std::ptrdiff_t>(which));
}

void ChangeJoints(Program& program, World& world, PhysicsKitScene& scene)
{
    if (program.Byte() % 3 == 0)
    {
        PhysicsKitJoint* joint = program.Pick(world.joints);
        if (joint == nullptr)
            return;
        // Dropped before the release, so a break report for it from then on fails the check in
        // OnJointBreak.
        world.joints.erase(std::find(world.joints.begin(), world.joints.end(), joint));
        scene.ReleaseJoint(*joint);
        return;
    }
    if (world.joints.size() >= 16)
        return;
    const uint8_t type = program.Byte() % 3;
    PhysicsKitJointDesc desc(type == 0 ? kKitJointRevolute : type == 1 ? kKitJointDistance : kKitJointD6);
    // Null when there are no actors. Both ends may be null or the same actor, and the kit has to
    // refuse or cope with that.
    desc.actors[0] = program.Pick(world.actors);
    desc.actors[1] = program.Byte() % 4 == 0 ? nullptr : program.Pick(world.actors);
    desc.localAnchor[0] = program.Vector(1);
    desc.localAnchor[1] = program.Vector(1);
    // Half the joints get the largest float as their limit; the others get 200 at most, so that
    // some break and OnJointBreak is reached.
    desc.maxForce = program.Byte() % 2 == 0 ? kKitLargestFloat : program.Range(0.1F, 200);
    desc.maxTorque = program.Byte() % 2 == 0 ? kKitLargestFloat : program.Range(0.1F, 200);
    desc.maxDistance = program.Range(0, 3);
    desc.minDistance = program.Range(0, 1);
    desc.distanceFlags = program.Byte() % 8;
    desc.revoluteFlags = program.Byte() % 8;
    // Low lies in -3 to 0 and high in 0 to 3, so these two limits cannot cross. The two distances
    // above have no such order.
    desc.limitLow.value = program.Range(-3, 0);
    desc.limitHigh.value = program.Range(0, 3);
    if (PhysicsKitJoint* joint = scene.CreateJoint(desc))
        world.joints.push_back(joint);
}

void ChangeControllers(Program& program, World& world, PhysicsKitScene& scene, PhysicsKitControllerManager& manager, Reports& reports)
{
    const uint8_t what = program.Byte() % 4;
    // With four controllers already there, 0 falls through all the branches below and ends as a
    // move, the same as 3.
    if (what == 0 && world.controllers.size() < 4)
    {
        PhysicsKitCapsuleControllerDesc desc;
        const Vector3f p = program.Position();
        desc.position[0] = p.x;
        desc.position[1] = p.y;
        desc.position[2] = p.z;
        desc.radius = program.Range(0.1F, 1);
        desc.height = program.Range(0, 2);
        desc.stepOffset = program.Range(0, 1);
        desc.slopeLimit = program.Range(0, 1);
        desc.callback = &reports;
        if (PhysicsKitController* controller = manager.CreateController(scene, desc))
            world.controllers.push_back(controller);
        return;
    }
    PhysicsKitController* controller = program.Pick(world.controllers);
    if (controller == nullptr)
        return;
    if (what == 1)
    {
        // Out of the list first: Live calls GetActor on each listed controller, and a report
        // during the release would otherwise reach one that is going away.
        world.controllers.erase(std::find(world.controllers.begin(), world.controllers.end(), controller));
        manager.ReleaseController(*controller);
        return;
    }
    if (what == 2)
    {
        const uint8_t change = program.Byte();
        if (change % 4 == 0)
            controller->SetRadius(program.Range(0.05F, 1));
        else if (change % 4 == 1)
            controller->SetHeight(program.Range(0, 2));
        else if (change % 4 == 2)
            controller->SetCollision(program.Byte() % 2 == 0);
        else
        {
            const Vector3f p = program.Position();
            const double position[3] = {p.x, p.y, p.z};
            controller->SetPosition(position);
        }
        return;
    }
    // The displacement is up to 3 along each axis. What the controller runs into is reported to
    // its callback and checked there against World.
    controller->Move(program.Vector(3), 0xFFFFFFFFU, program.Range(0, 0.1F), program.Range(0, 1));
}

// Cooked through the kit's own format, as the engine's mesh colliders are;
// a mesh a shape still uses is refused its release.
void ChangeMeshes(Program& program, World& world, PhysicsKitSDK& sdk)
{
    // Numbers that find their list full fall through: 0 with four convex meshes, or 1 with four
    // triangle meshes, ends at the triangle mesh release, as 3 does.
    const uint8_t what = program.Byte() % 4;
    if (what == 0 && world.convexMeshes.size() < 4)
    {
        // Four to fifteen points. They may coincide, as they do once the input has run out, and
        // then cooking may fail and no mesh is made.
        std::vector<Vector3f> points(4 + program.Byte() % 12);
        for (Vector3f& point : points)
            point = program.Vector(1.5F);
        PhysicsKitConvexMeshDesc desc;
        desc.vertexCount = static_cast<uint32_t>(points.size());
        desc.vertices = points.data();
        // Carries the cooked form from the cooking call to the SDK, which builds the mesh from it.
        ByteVectorKitStream stream;
        if (CookPhysicsKitConvexMesh(desc, stream))
            if (PhysicsKitConvexMesh* mesh = sdk.CreateConvexMesh(stream))
                world.convexMeshes.push_back(mesh);
        return;
    }
    if (what == 1 && world.triangleMeshes.size() < 4)
    {
        // A grid of heights, two triangles a cell.
        const uint32_t side = 2 + program.Byte() % 4;
        // Holds (side + 1) squared points, row by row, so point (x, z) has index z * (side + 1) +
        // x. A side of 2 gives nine points with x and z at -1, 0 and 1.
        std::vector<Vector3f> points;
        for (uint32_t z = 0; z <= side; ++z)
            for (uint32_t x = 0; x <= side; ++x)
                points.push_back(Vector3f(static_cast<float>(x) - side * 0.5F, program.Range(-1, 1), static_cast<float>(z) - side * 0.5F));
        std::vector<uint32_t> indices;
        for (uint32_t z = 0; z < side; ++z)
            for (uint32_t x = 0; x < side; ++x)
            {
                // The cell's four corners: a and b on this row, c and d on the next. With side 2,
                // z 0 and x 1 they are 1, 2, 4 and 5, giving triangles 1, 4, 2 and 2, 4, 5, which
                // wind the same way.
                const uint32_t a = z * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        PhysicsKitTriangleMeshDesc desc;
        desc.vertexCount = static_cast<uint32_t>(points.size());
        desc.vertices = points.data();
        desc.triangleCount = static_cast<uint32_t>(indices.size() / 3);
        desc.indices = indices.data();
        desc.flipNormals = program.Byte() % 2 == 0;
        ByteVectorKitStream stream;
        if (CookPhysicsKitTriangleMesh(desc, stream))
            if (PhysicsKitTriangleMesh* mesh = sdk.CreateTriangleMesh(stream))
                world.triangleMeshes.push_back(mesh);
        return;
    }
    if (what == 2)
    {
        // The entry goes only when the release succeeds. A mesh still in use stays listed and can
        // be picked again later.
        if (PhysicsKitConvexMesh* mesh = program.Pick(world.convexMeshes); mesh != nullptr && sdk.ReleaseConvexMesh(*mesh))
            world.convexMeshes.erase(std::find(world.convexMeshes.begin(), world.convexMeshes.end(), mesh));
        return;
    }
    if (PhysicsKitTriangleMesh* mesh = program.Pick(world.triangleMeshes); mesh != nullptr && sdk.ReleaseTriangleMesh(*mesh))
        world.triangleMeshes.erase(std::find(world.triangleMeshes.begin(), world.triangleMeshes.end(), mesh));
}

void Query(Program& program, const World& world, PhysicsKitScene& scene)
{
    const Vector3f origin = program.Position();
    Vector3f direction = program.Vector(1);
    if (program.Byte() % 2 == 0)
    {
        // A zero vector would be divided by a zero length below and give NaN, so it is replaced by
        // straight down.
        if (direction.x == 0 && direction.y == 0 && direction.z == 0)
            direction = Vector3f(0, -1, 0);
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        direction = Vector3f(direction.x / length, direction.y / length, direction.z / length);
        PhysicsKitRaycastHit hit;
        // No hit within 50 is fine. On a hit, the returned shape and the one in the hit record
        // must agree.
        if (PhysicsKitShape* shape = scene.RaycastClosestShape(PhysicsKitRay{origin, direction}, kKitAllShapes, hit, 0xFFFFFFFFU, 50, 0xFFFFFFFFU))
            KitCheck(world.Live(shape) && hit.shape == shape);
        return;
    }
    PhysicsKitShape* found[16] = {};
    const uint32_t count = scene.OverlapSphereShapes(PhysicsKitSphere{origin, program.Range(0, 4)}, kKitAllShapes, 16, found, nullptr, 0xFFFFFFFFU,
                                                     program.Byte() % 2 == 0);
    // Reads no further than the array's 16 places, whatever count comes back.
    for (uint32_t i = 0; i < std::min<uint32_t>(count, 16); ++i)
        KitCheck(world.Live(found[i]));
}

void Step(Program& program, World& world, PhysicsKitScene& scene, Reports& reports)
{
    static const float kSteps[] = {0.0F, 1.0F / 120.0F, 1.0F / 60.0F, 1.0F / 30.0F, 0.1F};
    const uint8_t choice = program.Byte();
    // Set before the step, since breaks are reported from the step's calls below. The top bit
    // gives the answer and the remainder by 5 the length: 0x82 is 130, so broken joints are
    // released and the step has no length.
    reports.releaseBroken = (choice & 0x80) != 0;
    scene.Simulate(kSteps[choice % 5]);
    scene.FlushStream();
    scene.FetchResults(true);
    // Read after the results are fetched. Controllers' actors count as live here too.
    for (PhysicsKitActor* moved : scene.GetMovedActors())
        KitCheck(world.Live(moved));
    for (PhysicsKitActor* actor : world.actors)
    {
        // The test below asks whether all three are within range and negates that, so a NaN, for
        // which each comparison is false, is brought back as well.
        const Vector3f p = actor->GetGlobalPosition();
        // Far off (a body pushed away for good) comes back, so positions stay in range.
        if (!(std::fabs(p.x) < 1e4F && std::fabs(p.y) < 1e4F && std::fabs(p.z) < 1e4F))
            actor->SetGlobalPosition(Vector3f(0, 5, 0));
    }
}
} // namespace

// Builds a whole kit for each input and takes it down again, so that no input depends on those
// before it and a crash can be repeated from its bytes alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared before the SDK is made because the SDK and the cooking report to it until they are
    // closed at the end.
    CountingSink sink;
    PhysicsKitSDK* sdk = CreatePhysicsKitSDK(&sink);
    if (sdk == nullptr)
        return 0;
    InitPhysicsKitCooking(&sink);
    MallocKitAllocator allocator;
    PhysicsKitControllerManager* manager = CreatePhysicsKitControllerManager(allocator);
    PhysicsKitSceneDesc sceneDesc;
    PhysicsKitScene* scene = sdk->CreateScene(sceneDesc);
    // Either may have failed, so the manager is released only if it exists. World is still empty
    // here and needs no clearing.
    if (scene == nullptr || manager == nullptr)
    {
        if (manager != nullptr)
            ReleasePhysicsKitControllerManager(manager);
        ClosePhysicsKitCooking();
        ReleasePhysicsKitSDK(sdk);
        return 0;
    }
    // With variable timing a step takes the length it is given; with fixed ticks a short one might
    // not tick at all.
    scene->SetTiming(1.0F / 60.0F, 8, kKitTimeStepVariable);
    World world;
    Reports reports(world);
    scene->SetContactReport(&reports);
    scene->SetTriggerReport(&reports);
    scene->SetJointBreakReport(&reports);

    Program program(data, size);
    // A ground to rest on, as most scenes have.
    {
        PhysicsKitActorDesc ground;
        PhysicsKitShapeDesc box;
        // These are half sizes, so with its centre at -0.5 the ground's top lies at height 0.
        box.dimensions = Vector3f(20, 0.5F, 20);
        ground.globalPose.position = Vector3f(0, -0.5F, 0);
        ground.shapes.push_back(box);
        // Listed like any other actor, so the program may move, reshape or release the ground too.
        if (PhysicsKitActor* actor = scene->CreateActor(ground))
            world.Adopt(actor);
    }
    // Ends with the input or after 400 operations, which bounds the time of one run. An empty
    // input skips the loop but still goes through the steps and the teardown.
    for (int operations = 0; !program.Done() && operations < 400; ++operations)
    {
        // Dynamic actors have two of the eleven numbers, so they are made more often than static
        // ones. Case 8 reads another byte to choose between four rarer kinds of change.
        switch (program.Byte() % 11)
        {
        case 0: MakeActor(program, world, *scene, false); break;
        case 1:
        case 2: MakeActor(program, world, *scene, true); break;
        case 3: ReleaseActor(program, world, *scene); break;
        case 4: ChangeShapes(program, world); break;
        case 5: Drive(program, world); break;
        case 6: ChangeShape(program, world); break;
        case 7: ChangeGroups(program, *scene); break;
        case 8:
            switch (program.Byte() % 4)
            {
            case 0: ChangeJoints(program, world, *scene); break;
            case 1: ChangeMaterials(program, world, *scene); break;
            case 2: ChangeControllers(program, world, *scene, *manager, reports); break;
            default: ChangeMeshes(program, world, *sdk); break;
            }
            break;
        case 9: Query(program, world, *scene); break;
        default: Step(program, world, *scene, reports); break;
        }
    }
    // Every release path once more, then steps over what is left.
    while (!world.actors.empty() && world.actors.size() % 3 != 0)
    {
        // Releases two actors at most, until the count divides by 3: seven become six. The others
        // stay for the steps below.
        PhysicsKitActor* actor = world.actors.back();
        world.ForgetShapesOf(actor);
        world.actors.pop_back();
        scene->ReleaseActor(*actor);
    }
    for (int i = 0; i < 3; ++i)
    {
        scene->Simulate(1.0F / 60.0F);
        scene->FlushStream();
        scene->FetchResults(true);
    }
    // Controllers left go with their manager; meshes once no shape uses them.
    ReleasePhysicsKitControllerManager(manager);
    // These pointers died with the manager, and Live would read through them, so they are cleared
    // before anything else is released.
    world.controllers.clear();
    while (!world.actors.empty())
    {
        PhysicsKitActor* actor = world.actors.back();
        world.actors.pop_back();
        scene->ReleaseActor(*actor);
    }
    // All actors and controllers are gone, so no shape can hold a mesh any more. A refusal here
    // means the kit still counts a use that has ended.
    for (PhysicsKitConvexMesh* mesh : world.convexMeshes)
        KitCheck(sdk->ReleaseConvexMesh(*mesh));
    for (PhysicsKitTriangleMesh* mesh : world.triangleMeshes)
        KitCheck(sdk->ReleaseTriangleMesh(*mesh));
    // The scene goes before the SDK that made it. Joints and materials still listed are not
    // released one by one.
    sdk->ReleaseScene(*scene);
    ClosePhysicsKitCooking();
    ReleasePhysicsKitSDK(sdk);
    return 0;
}
