/*
 * Converts between local and world space by walking the father chain. Positions, rotations, points
 * and scale types fold upward from the transform itself, while the inverse conversions and the 3x3
 * product need the root first and go through VisitChainFromRoot. Local-to-world matrices share a
 * per-transform cache, which const reads fill for the uncached stretch of the chain. World setters
 * turn their value into a local one through the father's reads, store it, and, unless named
 * WithoutNotification, mostly finish with SendTransformChanged.
 */
#include "Runtime/BaseObject/Transform/Transform.h"
#include <cmath>
#include <vector>
#include "Runtime/Core/Math.h"

// World placement is never stored: positions and rotations are folded up the
// father chain on each call, and only the local-to-world matrix is cached
// per transform (valid until the next change in the transform's subtree).

namespace
{
// The transform and 30 ancestors: deeper chains fall back to an uncached walk
// for the rest, so the cache walk never allocates.
const int kMatrixCacheStackSize = 31;
// The bound is inclusive and ignores the sign: at 1e-5 the inverse is already 0, so no inverse
// grows beyond about 100000.
const float kSmallestInvertibleScale = 1e-5F;

// A flattened axis cannot be undone, so it maps to 0 instead of infinity, which would spread NaN
// through later products.
float InverseScaleComponent(float s)
{
    return std::fabs(s) <= kSmallestInvertibleScale ? 0.0F : 1.0F / s;
}

Vector3f InverseScale(const Vector3f& s)
{
    // Each axis is judged alone: (2, 0, -4) gives (0.5, 0, -0.25).
    return Vector3f(InverseScaleComponent(s.x), InverseScaleComponent(s.y), InverseScaleComponent(s.z));
}

// The type of a chain whose part above has `above` and whose next member has
// `member`: scale bits OR-ed, the mirror bit as the parity of negative scales,
// uniform dropped where anything is non-uniform.
uint8_t CombineTypes(uint8_t above, uint8_t member)
{
    uint8_t type = static_cast<uint8_t>((above | member) & ~kOddNegativeScaleTransform);
    // Two mirrors cancel: a mirrored member under a mirrored chain loses the bit, while one mirror
    // alone keeps it.
    type |= static_cast<uint8_t>((above ^ member) & kOddNegativeScaleTransform);
    if ((type & kNonUniformScaleTransform) != 0)
        type &= static_cast<uint8_t>(~kUniformScaleTransform);
    return type;
}

void ClearTranslation(Matrix4x4f& m)
{
    // Elements 12 to 14 hold the translation, as the storage is column by column.
    m[12] = 0.0F;
    m[13] = 0.0F;
    m[14] = 0.0F;
}

// inverse(T(position) R(rotation)) x world, without its translation: what is
// left of the world matrix once its position and rotation are taken out.
void ScaleResidual(const Matrix4x4f& world, const Vector3f& position, const Quaternionf& rotation, Matrix4x4f& out)
{
    // The result need not be diagonal: a rotated child under a non-uniformly scaled ancestor
    // leaves skew in it.
    Matrix4x4f inversePositionRotation;
    inversePositionRotation.MakeInversePositionRotation(position, rotation);
    MultiplyMatrices4x4(inversePositionRotation, world, out);
    ClearTranslation(out);
}

// Visits the chain from the root down to `bottom`, the order in which the
// inverse conversions fold it. A loop rather than a recursion: a hierarchy
// built by a script or read from a file may be any depth deep.
template <class Visit>
void VisitChainFromRoot(const Transform& bottom, Visit&& visit)
{
    // The chain is collected bottom first and visited backwards. Up to 32 members need no
    // allocation.
    const int kInlineChain = 32;
    const Transform* inlineChain[kInlineChain];
    std::vector<const Transform*> deepChain;
    int count = 0;
    for (const Transform* t = &bottom; t != nullptr; t = t->GetParent())
    {
        if (count < kInlineChain)
        {
            inlineChain[count] = t;
        }
        else
        {
            // The 33rd member copies the first 32 over, so that deepChain alone holds the whole
            // chain in order; later members are just appended.
            if (deepChain.empty())
                deepChain.assign(inlineChain, inlineChain + kInlineChain);
            deepChain.push_back(t);
        }
        ++count;
    }
    const Transform* const* chain = count <= kInlineChain ? inlineChain : deepChain.data();
    for (int i = count - 1; i >= 0; --i)
        visit(*chain[i]);
}
} // namespace

// ---- reads ----

Vector3f Transform::GetPosition() const
{
    // The transform's own rotation and scale play no part. Each ancestor scales, then rotates,
    // then offsets: local (1, 0, 0) under an unrotated father at (10, 0, 0) with scale 2 gives
    // (12, 0, 0).
    Vector3f position = m_LocalPosition;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        position = ancestor->m_LocalPosition +
                   RotateVectorByQuat(ancestor->m_LocalRotation, Scale(ancestor->m_LocalScale, position));
    return position;
}

Quaternionf Transform::GetRotation() const
{
    // Fathers multiply from the left. Scales are ignored, so a mirrored ancestor does not show
    // here, and the product is not normalized again.
    Quaternionf rotation = m_LocalRotation;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        rotation = ancestor->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    // Gives the same results as GetPosition and GetRotation with one walk instead of two. Each
    // step uses the ancestor's own rotation, not the accumulated one.
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        position = ancestor->m_LocalPosition +
                   RotateVectorByQuat(ancestor->m_LocalRotation, Scale(ancestor->m_LocalScale, position));
        rotation = ancestor->m_LocalRotation * rotation;
    }
}

TransformType Transform::GetPositionRotationAndType(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    // The type comes from the stored m_ScaleType of each member, so it is right only if
    // UpdateLocalScaleType ran after the last scale change.
    uint8_t type = m_ScaleType;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        position = ancestor->m_LocalPosition +
                   RotateVectorByQuat(ancestor->m_LocalRotation, Scale(ancestor->m_LocalScale, position));
        rotation = ancestor->m_LocalRotation * rotation;
        type = CombineTypes(ancestor->m_ScaleType, type);
    }
    return static_cast<TransformType>(type);
}

TransformType Transform::CombineTransformType() const
{
    uint8_t type = m_ScaleType;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        type = CombineTypes(ancestor->m_ScaleType, type);
    return static_cast<TransformType>(type);
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    // The product starts from a default-constructed matrix, which therefore has to be the
    // identity. Members multiply from the right, root first: R0 S0 R1 S1 and so on.
    Matrix3x3f result;
    VisitChainFromRoot(*this, [&result](const Transform& member) {
        Matrix3x3f rotation;
        RotationMatrix3x3FromQuaternion(member.m_LocalRotation, rotation);
        Matrix3x3f scale;
        scale.SetScale(member.m_LocalScale);
        result *= rotation;
        result *= scale;
    });
    return result;
}

Matrix3x3f Transform::GetWorldScale3x3() const
{
    // The conjugate stands in for the inverse rotation, which holds for unit quaternions only.
    // What remains is the scale, with any skew off the diagonal.
    Matrix3x3f inverseRotation;
    RotationMatrix3x3FromQuaternion(Conjugate(GetRotation()), inverseRotation);
    inverseRotation *= GetWorldRotationAndScale();
    return inverseRotation;
}

Vector3f Transform::GetLossyScale() const
{
    // Only the diagonal survives. A child turned 45 degrees about z under a father scaled (2, 1,
    // 1) reports (1.5, 1.5, 1), and the skew is lost.
    const Matrix3x3f scale = GetWorldScale3x3();
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    // Unlike GetPosition, the fold starts at this transform, so its own scale and rotation apply
    // to the point.
    Vector3f result = point;
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        result = t->m_LocalPosition + RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, result));
    return result;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f result = point;
    VisitChainFromRoot(*this, [&result](const Transform& member) {
        // Undoes TransformPoint member by member: offset, rotation, then scale. With an unrotated
        // father at (10, 0, 0) and scale 2, x = 12 becomes 2, then 1. An axis with zero scale
        // comes out as 0.
        result = RotateVectorByQuat(Conjugate(member.m_LocalRotation), result - member.m_LocalPosition);
        if (member.m_ScaleType != kNoScaleTransform)
            result = Scale(result, InverseScale(member.m_LocalScale));
    });
    return result;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    // Scale and position are left out, so a direction keeps its length.
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

Vector3f Transform::ComputePositionForLocalPoint(const Vector3f& worldTarget, const Vector3f& localPoint) const
{
    // Moving the transform shifts all its points equally, so the gap between target and point is
    // added to the position: target 10, point now at 7, position 5 gives 8.
    return worldTarget - TransformPoint(localPoint) + GetPosition();
}

// ---- matrices ----

TransformType Transform::CalculateLocalMatrix(Matrix4x4f& out) const
{
    // m_LocalScale is not read for this type, so a scale written without UpdateLocalScaleType
    // would be missing from the matrix.
    if (m_ScaleType == kNoScaleTransform)
        out.MakePositionRotation(m_LocalPosition, m_LocalRotation);
    else
        out.MakePositionRotationScale(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return static_cast<TransformType>(m_ScaleType);
}

const Matrix4x4f& Transform::GetLocalToWorldMatrix() const
{
    // The reference points into the cache, so its contents change when the cache is refilled; copy
    // it to keep a value.
    if (m_CacheValid != 0)
        return m_CachedLocalToWorld;
    Matrix4x4f unused;
    CalculateLocalToWorldMatrix(unused);
    return m_CachedLocalToWorld;
}

// Local matrices multiplied upward until a cached ancestor or the root;
// the transforms passed on the way stay uncached.
void Transform::CalculateLocalToWorldMatrixDeep() const
{
    Matrix4x4f world;
    uint8_t type = CalculateLocalMatrix(world);
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        if (ancestor->m_CacheValid != 0)
        {
            // The cached matrix already covers everything above that ancestor, so the walk can
            // stop here. The output is also the second operand here and below, which the multiply
            // has to allow.
            MultiplyMatrices4x4(ancestor->m_CachedLocalToWorld, world, world);
            type = CombineTypes(ancestor->m_CachedType, type);
            break;
        }
        Matrix4x4f local;
        const uint8_t localType = ancestor->CalculateLocalMatrix(local);
        MultiplyMatrices4x4(local, world, world);
        type = CombineTypes(localType, type);
    }
    m_CachedLocalToWorld = world;
    m_CachedType = type;
    m_CacheValid = 1;
    CountCacheFill();
}

TransformType Transform::CalculateLocalToWorldMatrix(Matrix4x4f& out) const
{
    if (m_CacheValid == 0)
    {
        const Transform* chain[kMatrixCacheStackSize];
        int count = 0;
        const Transform* above = this;
        // With 100 uncached transforms the array takes the lowest 31 and `above` stops at the
        // 32nd, which the deep walk then caches as the base for the rest.
        while (above != nullptr && above->m_CacheValid == 0 && count < kMatrixCacheStackSize)
        {
            chain[count++] = above;
            above = above->GetParent();
        }
        // `above` is now null (the root was passed), cached, or the first
        // transform the stack could not hold.
        if (above != nullptr && above->m_CacheValid == 0)
            above->CalculateLocalToWorldMatrixDeep();
        // One fill counts once, however many members it covers: TransformWalkMemo only checks
        // whether its count moved.
        CountCacheFill();
        // Goes from the topmost member down, so that the matrix of `above` is finished before its
        // child multiplies by it.
        for (int i = count - 1; i >= 0; --i)
        {
            const Transform& member = *chain[i];
            Matrix4x4f local;
            const uint8_t localType = member.CalculateLocalMatrix(local);
            if (above != nullptr)
            {
                MultiplyMatrices4x4(above->m_CachedLocalToWorld, local, member.m_CachedLocalToWorld);
                member.m_CachedType = CombineTypes(above->m_CachedType, localType);
            }
            else
            {
                member.m_CachedLocalToWorld = local;
                member.m_CachedType = localType;
            }
            member.m_CacheValid = 1;
            above = &member;
        }
    }
    out = m_CachedLocalToWorld;
    return static_cast<TransformType>(m_CachedType);
}

TransformType Transform::CalculateWorldScaleMatrix(Matrix4x4f& out) const
{
    Matrix4x4f world;
    const TransformType type = CalculateLocalToWorldMatrix(world);
    // Without a scale bit the residual is the identity, which saves the second walk and the
    // multiply.
    if ((type & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0)
    {
        out.MakeIdentity();
        return type;
    }
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    ScaleResidual(world, position, rotation, out);
    return type;
}

TransformType Transform::CalculateWorldMatrixAndScaleDelta(Matrix4x4f& positionRotation, Matrix4x4f& residual,
                                                           float& uniformScale) const
{
    // Multiplies the full chain without reading or filling the cache. If all scales are uniform,
    // positionRotation still contains the scale: 2 under 3 gives uniformScale 6 and an identity
    // residual.
    uint8_t type = CalculateLocalMatrix(positionRotation);
    uniformScale = m_LocalScale.x;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        Matrix4x4f local;
        const uint8_t localType = ancestor->CalculateLocalMatrix(local);
        MultiplyMatrices4x4(local, positionRotation, positionRotation);
        type = CombineTypes(localType, type);
        uniformScale *= ancestor->m_LocalScale.x;
    }

    if ((type & kNonUniformScaleTransform) != 0)
    {
        Vector3f position;
        Quaternionf rotation;
        GetPositionAndRotation(position, rotation);
        // The residual has to be taken before the next line overwrites the full world matrix. All
        // scale then sits in the residual, hence the uniformScale of 1.
        ScaleResidual(positionRotation, position, rotation, residual);
        positionRotation.MakePositionRotation(position, rotation);
        uniformScale = 1.0F;
    }
    else
    {
        residual.MakeIdentity();
    }
    return static_cast<TransformType>(type);
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    // Each member's inverse local matrix times the product of those above it.
    Matrix4x4f result;
    bool atRoot = true;
    VisitChainFromRoot(*this, [&result, &atRoot](const Transform& member) {
        Matrix4x4f local;
        local.MakeInversePositionRotation(member.m_LocalPosition, member.m_LocalRotation);
        if (member.m_ScaleType != kNoScaleTransform)
        {
            // S^-1 x L: row r scaled by the inverse of scale component r.
            const Vector3f inverse = InverseScale(member.m_LocalScale);
            // All four columns are scaled, the translation included, because the scale is undone
            // after offset and rotation.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    local.Get(r, c) *= inverse[r];
        }
        // The first member is copied, so the starting contents of result do not matter.
        if (atRoot)
            result = local;
        else
            MultiplyMatrices4x4(local, result, result);
        atRoot = false;
    });
    return result;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    // Ancestor scales still move the position; only the axes of the matrix are free of scale.
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f result;
    result.MakePositionRotation(position, rotation);
    return result;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    // This inverts the matrix of GetLocalToWorldMatrixNoScale, and matches GetWorldToLocalMatrix
    // only when the chain has no scale.
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f result;
    result.MakeInversePositionRotation(position, rotation);
    return result;
}

// ---- writes ----

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    // Only the field is written: no change is sent and m_CacheValid is not touched, so stale
    // matrices are the caller's concern. Under a father with a zero scale, that local axis becomes
    // 0.
    const Transform* father = GetParent();
    m_LocalPosition = father != nullptr ? father->InverseTransformPoint(position) : position;
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    // The father's rotation is undone on the left, the reverse of the fold in GetRotation. The
    // result is not normalized here.
    const Transform* father = GetParent();
    m_LocalRotation = father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation;
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    if (father == nullptr)
    {
        // A root's local pose is its world pose, so nothing needs converting.
        StoreRootPose(position, rotation);
        return;
    }
    m_LocalPosition = father->InverseTransformPoint(position);
    m_LocalRotation = NormalizeSafe(Conjugate(father->GetRotation()) * rotation);
}

void Transform::SetPosition(const Vector3f& position)
{
    // The value is stored before the notice goes out, so whoever reacts to it reads the new
    // position.
    SetPositionWithoutNotification(position);
    SendTransformChanged(kPositionChanged);
}

void Transform::MoveLocalPointTo(const Vector3f& worldTarget, const Vector3f& localPoint)
{
    SetPosition(ComputePositionForLocalPoint(worldTarget, localPoint));
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    SetRotationWithoutNotification(rotation);
    // Normalizing keeps rounding errors from building up over repeated writes, and keeps the
    // conjugate usable as an inverse.
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    SetRotationWithoutNotification(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotification(position, rotation);
    // Both changes go out in a single send.
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    // With the old scale out of the way, the matrix read next holds the ancestors and this
    // transform's own rotation only.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    // A zero scale on the chain leaves the zero matrix, so the scale becomes 0.
    inverse.Invert();
    inverse *= worldRotationAndScale;
    // Skew is dropped with the off-diagonal part. Without rotations, a father scale of 2 and a
    // wanted 6 give 0.5 x 6 = 3.
    m_LocalScale = Vector3f(inverse.Get(0, 0), inverse.Get(1, 1), inverse.Get(2, 2));
    // Has to follow the scale write, as the matrix functions choose their path by this type. No
    // change notice is sent here.
    UpdateLocalScaleType();
}
