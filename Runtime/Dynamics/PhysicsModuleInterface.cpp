/*
 * Gives other modules their way into 3D physics: one class forwards single requests to bodies,
 * colliders, mesh cooking and the physics kit, the other casts rays and segments. Requests that go
 * straight to the kit fetch the SDK on each call and give null or do nothing while there is none.
 * A segment batch makes one overlap query for the box round all its segments, then tests each
 * segment against the shapes found and keeps its closest solid hit. Both kinds of cast turn kit
 * hits into the same record before handing out instance IDs.
 */
#include "Runtime/Dynamics/PhysicsModuleInterface.h"
#include "Runtime/Dynamics/Cloth/SkinnedCloth.h"
#include "Runtime/Dynamics/PhysicsScriptCalls.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include <cmath>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQueries.h"
#include "Runtime/Dynamics/Rigidbody.h"

void PhysicsModuleInterface::ApplyCapsuleHeight(CapsuleCollider& capsule, float height)
{
    capsule.SetHeight(height);
}

Vector3f PhysicsModuleInterface::QueryGravity()
{
    const PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0F, -9.81F, 0.0F);
}

// The result is untyped because the two branches create different kit types. The caller has to
// remember which `convex` it passed and release the mesh with DropConvexMesh or DropTriangleMesh
// to match.
void* PhysicsModuleInterface::MakeCollisionMeshFromStream(bool convex, PhysicsKitStream& stream)
{
    PhysicsKitSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    if (convex)
        return sdk->CreateConvexMesh(stream);
    return sdk->CreateTriangleMesh(stream);
}

// Does nothing for a null mesh, and also when the SDK is not there; in that case the mesh is not
// released by this call. The convex mesh and height field versions follow the same rule.
void PhysicsModuleInterface::DropTriangleMesh(PhysicsKitTriangleMesh* mesh)
{
    if (PhysicsKitSDK* sdk = GetPhysicsSDK(); sdk != nullptr && mesh != nullptr)
        sdk->ReleaseTriangleMesh(*mesh);
}

void PhysicsModuleInterface::DropConvexMesh(PhysicsKitConvexMesh* mesh)
{
    if (PhysicsKitSDK* sdk = GetPhysicsSDK(); sdk != nullptr && mesh != nullptr)
        sdk->ReleaseConvexMesh(*mesh);
}

int32_t PhysicsModuleInterface::QueryColliderMaterialID(const Collider& collider)
{
    return collider.GetMaterial();
}

int32_t PhysicsModuleInterface::QueryMeshColliderMeshID(const MeshCollider& collider)
{
    return collider.GetSharedMesh();
}

bool PhysicsModuleInterface::CookMeshInto(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags,
                                          PhysicsKitStream& stream)
{
    return CookMeshData(mesh, convex, matrix, transformFlags, stream);
}

void* PhysicsModuleInterface::MakeCookedMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags)
{
    return CookAndCreateMesh(mesh, convex, matrix, transformFlags);
}

PhysicsKitStream* PhysicsModuleInterface::CookMeshToNewStream(const Mesh& mesh, bool convex)
{
    // The leading `::` picks the free function. Without it the name would find this method again,
    // and the call would recurse without end.
    return ::CookMeshToNewStream(mesh, convex);
}

void PhysicsModuleInterface::DeleteViaOwnDestructor(PhysicsKitStream* object)
{
    delete object;
}

void PhysicsModuleInterface::DropHeightField(PhysicsKitHeightField* heightField)
{
    if (PhysicsKitSDK* sdk = GetPhysicsSDK(); sdk != nullptr && heightField != nullptr)
        sdk->ReleaseHeightField(*heightField);
}

PhysicsKitHeightField* PhysicsModuleInterface::MakeHeightField(const PhysicsKitHeightFieldDesc& desc)
{
    PhysicsKitSDK* sdk = GetPhysicsSDK();
    return sdk != nullptr ? sdk->CreateHeightField(desc) : nullptr;
}

namespace
{
// Added on every side of the batch box and of each shape box, so that a box with no thickness
// still has some. A lone segment lying at y = 2 gives a batch box from about 1.99999 to 2.00001 in
// y.
constexpr float kSegmentBoxGrowth = 1e-5F;
// Segments of this length or less are skipped, which also keeps the division that makes the ray's
// unit direction away from zero.
constexpr float kShortestSegment = 1e-6F;
// Impact and normal; the first hit is not enough.
constexpr uint32_t kSegmentHintFlags = 6;

bool IsFiniteSegment(const RaycastSegment& segment)
{
    return std::isfinite(segment.start.x) && std::isfinite(segment.start.y) && std::isfinite(segment.start.z) &&
           std::isfinite(segment.end.x) && std::isfinite(segment.end.y) && std::isfinite(segment.end.z);
}

// The body ID falls back to the collider's own ID when the collider has no rigid body, so the two
// are equal for static geometry. Both are 0 when the record has no collider.
IntersectionHit IntersectionFromRecord(const RaycastHitRecord& record)
{
    IntersectionHit hit;
    hit.point = record.point;
    hit.normal = record.normal;
    hit.colliderInstanceID = record.collider != nullptr ? record.collider->GetInstanceID() : 0;
    const Rigidbody* body = record.collider != nullptr ? record.collider->GetAttachedRigidbody() : nullptr;
    hit.bodyInstanceID = body != nullptr ? body->GetInstanceID() : hit.colliderInstanceID;
    return hit;
}

// Collects up to the room given; further shapes are dropped.
class CandidateCollector final : public PhysicsKitShapeReport
{
public:
    explicit CandidateCollector(std::vector<PhysicsKitShape*>& shapes) : m_Shapes(shapes) {}
    bool OnShapes(uint32_t count, PhysicsKitShape* const* shapes) override
    {
        for (uint32_t i = 0; i < count && m_Shapes.size() < PhysicsRaycast::kMaxCandidateShapes; ++i)
            m_Shapes.push_back(shapes[i]);
        // Answers false as soon as the list is full. After a report of 200 shapes, a second one of
        // 100 adds only its first 56, and the answer turns from true to false.
        return m_Shapes.size() < PhysicsRaycast::kMaxCandidateShapes;
    }

private:
    std::vector<PhysicsKitShape*>& m_Shapes;
};
} // namespace

// On a miss `hit` keeps whatever the caller had in it, so the return value has to be looked at
// first.
bool PhysicsRaycast::IntersectRay(const Vector3f& origin, const Vector3f& direction, uint32_t layerMask, IntersectionHit& hit,
                                  float distance)
{
    RaycastHitRecord record;
    if (!RaycastClosest(origin, direction, distance, layerMask, record))
        return false;
    hit = IntersectionFromRecord(record);
    return true;
}

// Answers how many entries of `output` were written. They are packed in segment order, with no
// entry for a segment that hit nothing: if only segments 1 and 3 of four hit, output[0] names
// segment 1, output[1] names segment 3 and the answer is 2. Entries past the count are left as
// they were.
int32_t PhysicsRaycast::IntersectSegments(std::span<const RaycastSegment> segments, std::span<SegmentHit> output, uint32_t layerMask,
                                          bool staticOnly)
{
    const PhysicsKitScene* scene = GetMainPhysicsScene();
    if (scene == nullptr || segments.empty() || output.empty())
        return 0;
    // A segment with an end that is not finite never hits; in the batch box
    // it would make the box unusable and hide every other segment.
    PhysicsKitBounds batchBox;
    bool anyFinite = false;
    for (const RaycastSegment& segment : segments)
    {
        if (!IsFiniteSegment(segment))
            continue;
        Vector3f segmentMin, segmentMax;
        SegmentBatchBounds(std::span<const RaycastSegment>(&segment, 1), segmentMin, segmentMax);
        // The first finite segment sets the box outright and later ones widen it, so the box's
        // initial contents never take part.
        batchBox.min = anyFinite ? Min(batchBox.min, segmentMin) : segmentMin;
        batchBox.max = anyFinite ? Max(batchBox.max, segmentMax) : segmentMax;
        anyFinite = true;
    }
    if (!anyFinite)
        return 0;
    const Vector3f growth(kSegmentBoxGrowth, kSegmentBoxGrowth, kSegmentBoxGrowth);
    batchBox.min = batchBox.min - growth;
    batchBox.max = batchBox.max + growth;

    std::vector<PhysicsKitShape*> shapes;
    shapes.reserve(kMaxCandidateShapes);
    CandidateCollector collector(shapes);
    scene->OverlapAABBShapes(batchBox, staticOnly ? kKitStaticShapes : kKitAllShapes, kMaxCandidateShapes, nullptr, &collector,
                             layerMask);
    // Kept parallel to `shapes`: boxes[i] belongs to shapes[i], and the loops below rely on that.
    // An AABB is built from centre and half size, so bounds from 2 to 6 on one axis become centre
    // 4 and half size 2 plus the growth.
    std::vector<AABB> boxes;
    boxes.reserve(shapes.size());
    for (const PhysicsKitShape* shape : shapes)
    {
        PhysicsKitBounds bounds;
        shape->GetWorldBounds(bounds);
        const Vector3f center = (bounds.min + bounds.max) * 0.5F;
        boxes.emplace_back(center, (bounds.max - bounds.min) * 0.5F + growth);
    }

    int32_t written = 0;
    // Stops once `output` is full, so the segments after that point are not tested at all.
    for (size_t j = 0; j < segments.size() && static_cast<size_t>(written) < output.size(); ++j)
    {
        const RaycastSegment& segment = segments[j];
        const Vector3f delta = segment.end - segment.start;
        const float length = Magnitude(delta);
        // Written as a negated "greater than" so that a NaN length is rejected too; a plain "less
        // or equal" would let it through.
        if (!(length > kShortestSegment) || !SegmentBoxTouchesAny(segment, boxes))
            continue;
        // The direction is of unit length, so `length` can serve as the ray's reach. From (0, 0,
        // 0) to (0, 0, 5) this gives direction (0, 0, 1) and reach 5.
        const PhysicsKitRay ray{segment.start, delta / length};
        const RaycastSegment* one = &segment;
        Vector3f segmentMin, segmentMax;
        SegmentBatchBounds(std::span<const RaycastSegment>(one, 1), segmentMin, segmentMax);
        bool found = false;
        float closest = 0.0F;
        PhysicsKitRaycastHit best;
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            const Vector3f boxMin = boxes[i].GetMin(), boxMax = boxes[i].GetMax();
            // A cheap rejection before the lock and the kit's ray test. The comparisons are
            // strict, so boxes that just touch are still tested.
            if (segmentMax.x < boxMin.x || segmentMin.x > boxMax.x || segmentMax.y < boxMin.y || segmentMin.y > boxMax.y ||
                segmentMax.z < boxMin.z || segmentMin.z > boxMax.z)
                continue;
            PhysicsKitRaycastHit kitHit;
            bool hit = false;
            // Held for a single shape test and not for the whole batch, so concurrent batches can
            // alternate between shapes.
            m_Lock.Lock();
            hit = shapes[i]->Raycast(ray, length, kSegmentHintFlags, kitHit, false);
            m_Lock.Unlock();
            if (!hit)
                continue;
            const Collider* collider = static_cast<const Collider*>(shapes[i]->userData);
            // Triggers are dropped here, before the distance comparison, so that they cannot hide
            // what lies behind them. With a trigger at distance 2 and a wall at 5, the wall is the
            // segment's hit.
            if (collider == nullptr || collider->GetIsTrigger())
                continue;
            // Squared distances order the hits just as real ones would and need no square root. On
            // a tie the shape found earlier stays.
            const float squared = SqrMagnitude(kitHit.worldImpact - segment.start);
            if (!found || squared < closest)
            {
                found = true;
                closest = squared;
                best = kitHit;
            }
        }
        if (found)
        {
            // Taking the entry also advances the count, so this must stay inside the test for a
            // hit.
            SegmentHit& out = output[static_cast<size_t>(written++)];
            out.segmentIndex = static_cast<int32_t>(j);
            out.hit = IntersectionFromRecord(HitRecordFromKit(best));
            // The side the segment came from, whichever way the surface was built.
            if (Dot(out.hit.normal, segment.start - out.hit.point) < 0.0F)
                out.hit.normal = -out.hit.normal;
        }
    }
    return written;
}

void PhysicsModuleInterface::ApplyBodySyncState(Rigidbody& body, const BodySyncState& state)
{
    body.ApplySyncState(state);
}

BodySyncState PhysicsModuleInterface::CaptureBodySyncState(Rigidbody& body)
{
    return body.CaptureSyncState();
}

Vector3f PhysicsModuleInterface::QueryBodyVelocity(Rigidbody& body)
{
    return body.GetVelocity();
}

void* PhysicsModuleInterface::MakeScriptCollision(ContactRecord& record)
{
    // The `::` is needed here too: the method of the same name would hide the free function, and
    // it takes a reference, not a pointer.
    return ::MakeScriptCollision(&record);
}

// A null cloth is ignored. Anything else is cast without a check, so the pointer must really be a
// SkinnedCloth.
void PhysicsModuleInterface::FeedClothFromSkinnedMesh(void* cloth, const void* vertices, const void* normals, const void* tangents, int32_t stride)
{
    if (cloth != nullptr)
        static_cast<SkinnedCloth*>(cloth)->TakeSkinnedVertices(vertices, normals, tangents, stride);
}
