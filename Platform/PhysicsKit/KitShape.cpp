/*
 * Turns a shape descriptor into a Bullet collision shape and serves the edits, bounds, ray tests
 * and sphere tests made on it. BuildBtShape picks the Bullet class from the type; the geometry
 * setters call it first and then have the actor rebuild its collision shape, which points at the
 * Bullet one. Height fields get a terrain class whose face numbering HeightFieldFaceMaterial
 * inverts, so holes and hit materials rest on the same ids. Meshes, height fields and skeletons
 * are shared and counted: what the constructor takes, the destructor gives back.
 */
#include <algorithm>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>
#include "Platform/PhysicsKit/KitInternal.h"

namespace
{
// Bullet's height field with the kit's own cells: each cell is split as its
// sample's tessellation flag says, triangles carry the kit's face ids (two a
// cell, row by row) and triangles of the hole material are left out, so every
// query and contact that walks the triangles passes through holes.
class KitTerrainShape final : public btHeightfieldTerrainShape
{
public:
    // Rows run along x and columns along z, with y up. Bullet keeps the pointer to the 16-bit
    // heights instead of copying them, so the field's data must stay in place while this shape
    // lives.
    KitTerrainShape(const KitShape& owner, const KitHeightField& field)
        : btHeightfieldTerrainShape((int)field.m_Rows, (int)field.m_Columns, field.m_Heights.data(), 1.0F, (btScalar)field.m_MinHeight,
                                    (btScalar)field.m_MaxHeight, 1, PHY_SHORT, false),
          m_Owner(owner), m_Field(field)
    {
    }

    // Cells are chosen by x and z alone; the box's height is not tested, so the callback may
    // receive triangles above or below the box.
    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const override
    {
        // The box in grid units: getVertex puts sample x at (x - width / 2) × scale.
        int first[2], last[2];
        const int axes[2] = {0, 2};
        const btScalar halves[2] = {m_width * 0.5F, m_length * 0.5F};
        const int counts[2] = {m_heightStickWidth, m_heightStickLength};
        for (int k = 0; k < 2; ++k)
        {
            const int a = axes[k];
            const btScalar scale = m_localScaling[a];
            // A zero scale would make the divisions below infinite or NaN, so such a field reports
            // no triangles.
            if (scale == 0.0F)
                return;
            // A negative scale mirrors the axis and swaps the ends of the range, hence the
            // reordering after the division.
            btScalar lo = aabbMin[a] / scale + halves[k], hi = aabbMax[a] / scale + halves[k];
            if (lo > hi)
                std::swap(lo, hi);
            // The comparisons are negated so that a NaN bound fails them and returns before it can
            // reach the integer conversion.
            if (!(hi >= 0.0F) || !(lo <= (btScalar)(counts[k] - 1)))
                return;
            // Clamped to the grid before the conversion: a box far wider than
            // the field (a huge shape over it) reaches past the int range.
            first[k] = (int)std::floor(std::max(lo, (btScalar)0.0F));
            // A line of n samples has n - 1 cells, so the last cell index is n - 2. With 5 samples
            // at scale 2, a box from x = -3 to 1 gives lo 0.5 and hi 2.5, hence cells 0 to 2.
            last[k] = std::min(counts[k] - 2, (int)std::floor(std::min(hi, (btScalar)(counts[k] - 1))));
        }
        for (int x = first[0]; x <= last[0]; ++x)
            for (int z = first[1]; z <= last[1]; ++z)
                ProcessCell(callback, x, z);
    }

private:
    void ProcessCell(btTriangleCallback* callback, int x, int z) const
    {
        btVector3 v00, v10, v01, v11;
        getVertex(x, z, v00);
        getVertex(x + 1, z, v10);
        getVertex(x, z + 1, v01);
        getVertex(x + 1, z + 1, v11);
        // Samples are indexed with x running fastest, but faces with z running fastest. With 4
        // rows and 3 columns, cell x = 2, z = 1 has sample 1 × 4 + 2 = 6 and faces 2 × (2 × 3 + 1)
        // = 14 and 15.
        const size_t sample = (size_t)z * m_Field.m_Rows + (size_t)x;
        const uint32_t face = 2U * ((uint32_t)x * m_Field.m_Columns + (uint32_t)z);
        btVector3 first[3], second[3];
        // A set flag splits the cell along v00 to v11, a clear one along v10 to v01. All four
        // triangles are wound to face +y under positive scales; keep that order, as normals follow
        // from it.
        if (m_Field.m_Tessellation[sample] != 0)
        {
            first[0] = v00, first[1] = v11, first[2] = v10;
            second[0] = v00, second[1] = v01, second[2] = v11;
        }
        else
        {
            first[0] = v00, first[1] = v01, first[2] = v10;
            second[0] = v10, second[1] = v01, second[2] = v11;
        }
        if (!IsHole(face))
            callback->processTriangle(first, 0, (int)face);
        if (!IsHole(face + 1))
            callback->processTriangle(second, 0, (int)face + 1);
    }
    // A hole material of 0 means the field has no holes. The face's material is compared with its
    // high bits already merged in, so the hole material has to include them.
    bool IsHole(uint32_t face) const { return m_Owner.m_HoleMaterial != 0 && m_Owner.HeightFieldFaceMaterial(face) == m_Owner.m_HoleMaterial; }

    const KitShape& m_Owner;
    const KitHeightField& m_Field;
};
} // namespace

// Undoes the numbering of ProcessCell: face 14 with 4 rows and 3 columns is cell 7, so column 7 %
// 3 = 1, row 7 / 3 = 2 and sample 1 × 4 + 2 = 6.
uint32_t KitShape::HeightFieldFaceMaterial(uint32_t faceID) const
{
    if (m_HeightField == nullptr)
        return m_Material;
    // The cell's sample, stored column by column.
    const uint32_t cell = faceID / 2;
    const size_t sample = (size_t)(cell % m_HeightField->m_Columns) * m_HeightField->m_Rows + cell / m_HeightField->m_Columns;
    // A face id beyond the field falls back to the shape's own material instead of reading past
    // the arrays.
    if (sample >= m_HeightField->m_Materials0.size())
        return m_Material;
    // Even ids are the first triangle of a cell and odd ids the second, matching face and face + 1
    // in ProcessCell.
    const uint32_t low = (faceID & 1) ? m_HeightField->m_Materials1[sample] : m_HeightField->m_Materials0[sample];
    return (uint32_t)m_MaterialHighBits | low;
}

// Each mesh pointer is taken only when the type matches and is null otherwise, so the later null
// tests also tell which shared object this shape holds. Negative box extents are folded to
// positive.
KitShape::KitShape(KitActor& actor, const PhysicsKitShapeDesc& desc)
    : m_Actor(actor), m_Scene(actor.m_Scene), m_Type(desc.type), m_Flags(desc.flags), m_Group(desc.group), m_Material(desc.materialIndex),
      m_MeshFlags(desc.meshFlags), m_Local(ToBtNormalised(desc.localPose)), m_Dimensions(Abs(desc.dimensions)), m_Radius(desc.radius),
      m_Height(desc.height), m_HeightScale(desc.heightScale), m_RowScale(desc.rowScale), m_ColumnScale(desc.columnScale),
      m_MaterialHighBits(desc.materialIndexHighBits), m_HoleMaterial(desc.holeMaterial),
      m_TriangleMesh(static_cast<KitTriangleMesh*>(desc.type == kKitShapeTriangleMesh ? desc.triangleMesh : nullptr)),
      m_ConvexMesh(static_cast<KitConvexMesh*>(desc.type == kKitShapeConvex ? desc.convexMesh : nullptr)),
      m_HeightField(static_cast<KitHeightField*>(desc.type == kKitShapeHeightField ? desc.heightField : nullptr))
{
    userData = desc.userData;
    m_BtOffset.setIdentity();
    m_CapsuleFlags = desc.capsuleFlags;
    if (m_Type == kKitShapeWheel)
    {
        m_SuspensionTravel = desc.suspensionTravel;
        m_Suspension = desc.suspension;
        m_InverseWheelMass = desc.inverseWheelMass;
        m_WheelFlags = desc.wheelFlags;
        m_Longitudal = desc.longitudalTireForceFunction;
        m_Lateral = desc.lateralTireForceFunction;
        m_MotorTorque = desc.motorTorque;
        m_BrakeTorque = desc.brakeTorque;
        m_SteerAngle = desc.steerAngle;
    }
    if (IsProbe())
        m_Actor.m_Scene.m_Probes.push_back(this);
    if (m_TriangleMesh)
        ++m_TriangleMesh->m_References;
    if (m_ConvexMesh)
        ++m_ConvexMesh->m_References;
    if (m_HeightField)
    {
        ++m_HeightField->m_References;
        m_HeightField->m_Shapes.push_back(this);
    }
    SetCCDSkeleton(desc.ccdSkeleton);
    // Comes last because it reads the type, sizes, flags and meshes set above. The actor's
    // combined shape is not rebuilt here, unlike in the setters.
    BuildBtShape();
}

KitShape::~KitShape()
{
    // Points that named this shape by its index may come to name another.
    KitNoteMaterialChange();
    std::vector<KitShape*>& probes = m_Actor.m_Scene.m_Probes;
    probes.erase(std::remove(probes.begin(), probes.end(), this), probes.end());
    // The Bullet shape goes before the references are dropped, since terrain and triangle mesh
    // shapes point into the shared data. The actor must still be alive throughout, as its scene
    // and its continuous state are used here.
    m_BtShape.reset();
    if (m_TriangleMesh)
        --m_TriangleMesh->m_References;
    if (m_ConvexMesh)
        --m_ConvexMesh->m_References;
    if (m_HeightField)
    {
        --m_HeightField->m_References;
        std::vector<KitShape*>& shapes = m_HeightField->m_Shapes;
        shapes.erase(std::remove(shapes.begin(), shapes.end(), this), shapes.end());
    }
    SetCCDSkeleton(nullptr);
}

void KitShape::ReloadHeightField()
{
    // The actor's collision shape points at the old Bullet shape until it is rebuilt.
    KitBtShapeOwner old = std::move(m_BtShape);
    // The new terrain shape picks up the field's current size, height range and centring offset,
    // all of which were fixed when the old one was built.
    BuildBtShape();
    m_Actor.RebuildCollisionShape();
}

// Null clears the skeleton. Setting the one already held lowers its count and raises it again,
// leaving it unchanged.
void KitShape::SetCCDSkeleton(PhysicsKitCCDSkeleton* skeleton)
{
    m_Actor.MarkContinuousDirty();
    if (m_Skeleton)
        --m_Skeleton->m_References;
    m_Skeleton = static_cast<KitCCDSkeleton*>(skeleton);
    if (m_Skeleton)
        ++m_Skeleton->m_References;
}

namespace
{
// A simple Bullet shape made in the scene's store, owned by `owner`.
template<class T, class... Args>
T* MakeSimpleShape(KitBlockStore& store, KitBtShapeOwner& owner, Args&&... args)
{
    // The store hands out places of one fixed size, so a shape type that is too large or too
    // strictly aligned must fail to compile.
    static_assert(sizeof(T) <= kKitSimpleShapePlace && alignof(T) <= 16);
    uint32_t place = 0;
    T* shape = new (store.Take(place)) T(std::forward<Args>(args)...);
    // The deleter carries the store and the place number, so the block returns to where it came
    // from. A shape already held by the owner is released only now, after the new one has been
    // made.
    owner = KitBtShapeOwner(shape, KitStoreRelease<btCollisionShape>{&store, place});
    return shape;
}

template<class T>
KitBtShapeOwner OwnApart(std::unique_ptr<T> shape)
{
    return KitBtShapeOwner(shape.release());
}
} // namespace

void KitShape::BuildBtShape()
{
    // Only height fields need an offset; every other type is already centred where the kit expects
    // it.
    m_BtOffset.setIdentity();
    switch (m_Type)
    {
        case kKitShapeBox:
        {
            btBoxShape* box = MakeSimpleShape<btBoxShape>(m_Scene.m_SimpleShapeStore, m_BtShape, ToBt(m_Dimensions));
            // Thin boxes keep their true faces: the rounding margin never exceeds the thinnest half extent.
            float thinnest = std::min(m_Dimensions.x, std::min(m_Dimensions.y, m_Dimensions.z));
            // Half extents of 0.5, 0.02 and 0.5 give a margin of 0.02, while a box of half extent
            // 1 keeps 0.04.
            box->setMargin(std::min(0.04F, thinnest));
            break;
        }
        case kKitShapeSphere:
            MakeSimpleShape<btSphereShape>(m_Scene.m_SimpleShapeStore, m_BtShape, m_Radius);
            break;
        case kKitShapeWheel:
            // Bounds and ray tests only: a wheel never makes contacts of its own.
            MakeSimpleShape<btSphereShape>(m_Scene.m_SimpleShapeStore, m_BtShape, m_Radius);
            break;
        case kKitShapeCapsule:
            // Bullet measures this height between the centres of the caps, along y: radius 0.5 and
            // height 1 make a capsule 2 units tall.
            MakeSimpleShape<btCapsuleShape>(m_Scene.m_SimpleShapeStore, m_BtShape, m_Radius, m_Height);
            break;
        case kKitShapeConvex:
        {
            auto hull = std::make_unique<btConvexHullShape>(&m_ConvexMesh->GetVertices()[0].x, (int)m_ConvexMesh->GetVertexCount(), (int)sizeof(Vector3f));
            // Bullet adds the margin outside a hull, so any other value would make it larger than
            // its vertices.
            hull->setMargin(0.0F);
            m_BtShape = OwnApart(std::move(hull));
            break;
        }
        case kKitShapeTriangleMesh:
            // Bullet's BVH mesh shape is meant for static geometry, so a dynamic actor needs the
            // GImpact one, whose bounds must be updated before use.
            if (m_Actor.IsDynamic())
            {
                auto mesh = std::make_unique<btGImpactMeshShape>(m_TriangleMesh->GetMeshInterface());
                mesh->setMargin(0.0F);
                mesh->updateBound();
                m_BtShape = OwnApart(std::move(mesh));
            }
            else
            {
                // The last argument stops Bullet from building a tree of its own; the mesh's
                // shared one is attached right after and must outlive this shape.
                auto mesh = std::make_unique<btBvhTriangleMeshShape>(m_TriangleMesh->GetMeshInterface(), true, false);
                mesh->setOptimizedBvh(m_TriangleMesh->GetBvh());
                // Read by the contact-added callback, which smooths contacts at inner edges.
                if ((m_MeshFlags & kKitMeshSmoothSphereCollisions) != 0)
                    mesh->setTriangleInfoMap(m_TriangleMesh->GetInternalEdgeInfo());
                m_BtShape = OwnApart(std::move(mesh));
            }
            break;
        case kKitShapeHeightField:
        {
            KitHeightField& f = *m_HeightField;
            auto field = std::make_unique<KitTerrainShape>(*this, f);
            // With 5 rows at row scale 2, Bullet puts sample 0 at x = -4 and the offset below adds
            // (5 - 1) × 0.5 × 2 = 4, bringing it back to 0. Scaling and offset must use the same
            // factors.
            field->setLocalScaling(btVector3(m_RowScale, m_HeightScale, m_ColumnScale));
            // Bullet centres the field on its bounds; ours starts at sample (0, 0).
            m_BtOffset.setOrigin(btVector3((f.m_Rows - 1) * 0.5F * m_RowScale, (f.m_MinHeight + f.m_MaxHeight) * 0.5F * m_HeightScale,
                                           (f.m_Columns - 1) * 0.5F * m_ColumnScale));
            m_BtShape = OwnApart(std::move(field));
            break;
        }
        default:
            break;
    }
    if (m_BtShape)
        m_BtShape->setUserPointer(this);
}

PhysicsKitActor& KitShape::GetActor() const { return m_Actor; }

// Leaves out m_BtOffset, so for a height field this is the pose of sample (0, 0); code that places
// the Bullet shape itself has to add the offset, as GetWorldBounds does.
btTransform KitShape::GetWorldTransform() const { return m_Actor.GetActorTransform() * m_Local; }

void KitShape::GetWorldBounds(PhysicsKitBounds& bounds) const
{
    btVector3 mn, mx;
    m_BtShape->getAabb(GetWorldTransform() * m_BtOffset, mn, mx);
    bounds.min = FromBt(mn);
    bounds.max = FromBt(mx);
}

void KitShape::SetFlag(uint32_t flag, bool value)
{
    uint32_t flags = value ? (m_Flags | flag) : (m_Flags & ~flag);
    if (flags == m_Flags)
        return;
    m_Flags = flags;
    m_Actor.RefreshFilterMasks();
}

bool KitShape::SetGroup(uint16_t group)
{
    if (group >= 32)
    {
        KIT_ERROR(kKitErrorInvalidParameter, "shape group must be below 32");
        return false;
    }
    if (group != m_Group)
    {
        m_Group = group;
        m_Actor.RefreshFilterMasks();
    }
    return true;
}

bool KitShape::SetLocalPose(const PhysicsKitPose& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "shape pose is not valid");
        return false;
    }
    m_Local = ToBtNormalised(pose);
    m_Actor.RebuildCollisionShape();
    return true;
}

bool KitShape::SetGlobalPose(const PhysicsKitPose& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "shape pose is not valid");
        return false;
    }
    // The actor stays where it is and the shape moves relative to it: with an unrotated actor at x
    // = 10, a global pose at x = 12 becomes a local x of 2.
    m_Local = m_Actor.GetActorTransform().inverse() * ToBtNormalised(pose);
    m_Actor.RebuildCollisionShape();
    return true;
}

bool KitShape::SetDimensions(const Vector3f& halfExtents)
{
    if (m_Type != kKitShapeBox || !IsFinite(halfExtents))
        return false;
    m_Dimensions = Abs(halfExtents);
    BuildBtShape();
    m_Actor.RebuildCollisionShape();
    return true;
}

bool KitShape::SetRadius(float radius)
{
    if ((m_Type != kKitShapeSphere && m_Type != kKitShapeCapsule && m_Type != kKitShapeWheel) || !IsFinite(radius) || radius < 0.0F)
        return false;
    m_Radius = radius;
    BuildBtShape();
    m_Actor.RebuildCollisionShape();
    return true;
}

bool KitShape::SetHeight(float height)
{
    if (m_Type != kKitShapeCapsule || !IsFinite(height) || height < 0.0F)
        return false;
    m_Height = height;
    BuildBtShape();
    m_Actor.RebuildCollisionShape();
    return true;
}

void KitShape::FillHit(const KitLocalHit& local, const btVector3& origin, const btVector3& direction, PhysicsKitRaycastHit& hit) const
{
    hit.shape = const_cast<KitShape*>(this);
    hit.distance = local.distance;
    hit.worldImpact = FromBt(origin + direction * local.distance);
    hit.worldNormal = FromBt(local.normal);
    hit.faceID = local.faceID;
    hit.u = local.u;
    hit.v = local.v;
    // One material covers the whole shape, except on height fields, where the face that was hit
    // decides.
    hit.materialIndex = m_Material;
    if (m_Type == kKitShapeHeightField)
        hit.materialIndex = HeightFieldFaceMaterial(local.faceID);
}

static bool NormalisedRay(const PhysicsKitRay& ray, btVector3& origin, btVector3& direction)
{
    if (!IsFinite(ray.origin) || !IsFinite(ray.direction))
        return false;
    origin = ToBt(ray.origin);
    direction = ToBt(ray.direction);
    btScalar length = direction.length();
    // Written so that a NaN length is refused too. Finite but huge directions also fail:
    // components near 1e30 overflow when squared and give an infinite length.
    if (!(length > 1e-12F) || !std::isfinite(length))
        return false;
    direction /= length;
    return true;
}

bool KitShape::Raycast(const PhysicsKitRay& ray, float maxDistance, uint32_t hintFlags, PhysicsKitRaycastHit& hit, bool firstHit) const
{
    btVector3 origin, direction;
    if (!NormalisedRay(ray, origin, direction) || std::isnan(maxDistance) || maxDistance < 0.0F)
        return false;
    // An infinite distance becomes the largest float, because infinity times a zero direction
    // component would be NaN. On a miss the caller's hit is left untouched.
    if (maxDistance > 3.4028235e38F)
        maxDistance = 3.4028235e38F;
    KitLocalHit local;
    if (!KitRaycastShape(*this, origin, direction, maxDistance, local))
        return false;
    FillHit(local, origin, direction, hit);
    return true;
}

bool KitShape::CheckOverlapSphere(const PhysicsKitSphere& sphere) const
{
    // A radius of 0 is accepted and tests a single point.
    if (!IsFinite(sphere.center) || !IsFinite(sphere.radius) || sphere.radius < 0.0F)
        return false;
    return KitShapeTouchesSphere(*this, ToBt(sphere.center), sphere.radius);
}

bool KitRayNormalise(const PhysicsKitRay& ray, btVector3& origin, btVector3& direction) { return NormalisedRay(ray, origin, direction); }
