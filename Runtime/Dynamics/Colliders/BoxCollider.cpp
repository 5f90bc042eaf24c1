/*
 * Keeps a box shape in the physics kit in step with a local size and centre. Create builds the
 * shape from the fields; after that SetSize, SetCenter and ScaleChanged push changes into it, and
 * while no shape exists the setters leave the kit alone. Sizes for the kit go through
 * GetWorldHalfExtents, which reads the Transform's scale afresh at each push. m_ShapeSize holds
 * the local size last given to the shape, and SetSize falls back on it when a new one cannot be
 * used.
 */
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include <cmath>
#include <iterator>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/FiniteValues.h"
#include "Runtime/Dynamics/PhysicsFieldFlags.h"
#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// Indexes into the eight points of GetCCDSkeletonMesh, two triangles per face in the order +X, +Y,
// +Z, -X, -Y, -Z, wound alike. In an index, bit 0 means +Z, bit 1 +Y and bit 2 -X, so 5 is the
// corner (-x, -y, +z). The table and the point order must change together.
constexpr uint32_t kBoxSkeletonTriangles[12 * 3] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                                    4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(BoxCollider, &ProduceObject<BoxCollider>, false)

BoxCollider::BoxCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Size(0.0F, 0.0F, 0.0F), m_Center(0.0F, 0.0F, 0.0F), m_ShapeSize(0.0F, 0.0F, 0.0F)
{
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(2);
    transfer.Transfer(m_Size, "m_Size", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_Center, "m_Center");
}
ORVEL_INSTANTIATE_TRANSFER(BoxCollider);

void BoxCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Size = Vector3f(1.0F, 1.0F, 1.0F);
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void BoxCollider::ResetFromContext()
{
    Super::ResetFromContext();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetGameObjectLocalAABB(*gameObject, bounds))
    {
        // An extent is half an edge, so it is doubled: extent (1, 2, 0.5) gives size (2, 4, 1).
        // The setters are used so that a live shape follows too.
        SetSize(bounds.GetExtent() * 2.0F);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetSize(Vector3f(1.0F, 1.0F, 1.0F));
    SetCenter(Vector3f(0.0F, 0.0F, 0.0F));
}

void BoxCollider::AwakeAfterLoad(AwakeMode mode)
{
    // A refused size or pose is logged, and a log handler may destroy the collider.
    const ObjectLifeCheck life(*this);
    if (m_Shape != nullptr)
    {
        // A load fills the fields without telling a live shape, so the loaded values are sent
        // through the setters.
        SetSize(m_Size);
        if (!life.IsAlive())
            return;
        SetCenter(m_Center);
        if (!life.IsAlive())
            return;
    }
    Super::AwakeAfterLoad(mode);
}

Vector3f BoxCollider::GetWorldHalfExtents() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0F, 1.0F, 1.0F);
    // The absolute value lets a mirrored scale through: size (2, 4, 1) under scale (1, -1, 3)
    // gives (1, 2, 1.5).
    return Vector3f(std::fabs(m_Size.x * scale.x * 0.5F), std::fabs(m_Size.y * scale.y * 0.5F), std::fabs(m_Size.z * scale.z * 0.5F));
}

void BoxCollider::Create(const Rigidbody* ignored)
{
    if (m_Shape != nullptr)
        Cleanup();
    PhysicsKitShapeDesc desc;
    desc.type = kKitShapeBox;
    desc.dimensions = GetWorldHalfExtents();
    m_ShapeSize = m_Size;
    FinalizeCreate(desc, true, ignored);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->SetDimensions(GetWorldHalfExtents());
    UpdateCCDSkeleton();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    // Stored before the check because GetWorldHalfExtents reads m_Size. The check looks at the
    // scaled result, so a finite size can be refused as well: 1e30 under a scale of 1e10 overflows
    // a float.
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    // The kit keeps a live shape's size for one that is not finite (and its
    // skeleton would go): the component keeps its old size too, and says so.
    if (!IsFiniteVector(GetWorldHalfExtents()))
    {
        m_Size = m_ShapeSize;
        ErrorStringObject("BoxCollider size must be a finite vector; the old size is kept.", GetInstanceID());
        return;
    }
    m_ShapeSize = m_Size;
    m_Shape->SetDimensions(GetWorldHalfExtents());
    if (UpdateRigidbodyMass())
        UpdateCCDSkeleton();
}

// A centre that is not finite would leave the shape's pose NaN: the
// collider would stop following its Transform.
void BoxCollider::SetCenter(const Vector3f& center)
{
    ORVEL_GUARD_OBJECT(std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z),
                       "BoxCollider center must be a finite vector; the old center is kept.", GetInstanceID());
    m_Center = center;
    // The Transform has not moved, but the shape's pose includes the centre, so the change is
    // passed on as a move.
    if (m_Shape != nullptr)
        TransformChanged(kForceMassUpdate | kPositionChanged | kRotationChanged);
}

bool BoxCollider::GetRelativeToParentPose(const Transform& self, const Transform& body, PhysicsKitPose& pose) const
{
    return GetRelativePoseWithOffset(self, body, m_Center, pose);
}

void BoxCollider::TransformChanged(int mask)
{
    FollowTransformChange(mask);
}

void BoxCollider::FetchPoseFromTransform()
{
    SetGlobalPoseWithOffset(m_Center);
}

PhysicsKitCCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    return MakeCCDSkeleton(GetCCDSkeletonMesh(scale));
}

CCDSkeletonMesh BoxCollider::GetCCDSkeletonMesh(float scale) const
{
    const Vector3f h = GetWorldHalfExtents() * scale;
    CCDSkeletonMesh mesh;
    mesh.points = {Vector3f(h.x, -h.y, -h.z),  Vector3f(h.x, -h.y, h.z),  Vector3f(h.x, h.y, -h.z),  Vector3f(h.x, h.y, h.z),
                                Vector3f(-h.x, -h.y, -h.z), Vector3f(-h.x, -h.y, h.z), Vector3f(-h.x, h.y, -h.z), Vector3f(-h.x, h.y, h.z)};
    mesh.triangles.assign(std::begin(kBoxSkeletonTriangles), std::end(kBoxSkeletonTriangles));
    return mesh;
}
