#pragma once
#include <cstdint>
#include <cstring>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"

class Camera;

// The tolerance test of Vector2NearlyEqual, for values that are not equal.
bool Vector2WithinTolerance(const Vector2f& a, const Vector2f& b);

// The two values are approximately equal when each component differs by less
// than max(0.000001 x the larger magnitude, 0.00008). A NaN is never equal.
inline bool Vector2NearlyEqual(const Vector2f& a, const Vector2f& b)
{
    // An unchanged value needs no tolerance: the same bits, unless a
    // component is an infinity or a NaN (all exponent bits set), which the
    // full test refuses. Signed zeros differ in their bits and take it too.
    static_assert(sizeof(Vector2f) == sizeof(uint64_t), "two packed floats");
    uint64_t bitsA;
    uint64_t bitsB;
    std::memcpy(&bitsA, &a, sizeof(bitsA));
    std::memcpy(&bitsB, &b, sizeof(bitsB));
    if (bitsA == bitsB)
    {
        const uint64_t kExponents = 0x7F8000007F800000ULL;
        const uint64_t exponents = bitsA & kExponents;
        if ((exponents & 0xFFFFFFFFULL) != 0x7F800000ULL && (exponents >> 32) != 0x7F800000ULL)
            return true;
    }
    return Vector2WithinTolerance(a, b);
}


// The transform of every canvas element: a rectangle placed relative to the
// father's rectangle by two anchors, a pivot, an anchored position and a size
// delta. The local position and the own rectangle follow from these; a
// change of the rectangle is pushed down to the rect-transform children and
// announced with "OnRectTransformDimensionsChange", children first.
class RectTransform : public Transform
{
    ORVEL_OBJECT_CLASS(RectTransform, Transform, 224)
    ORVEL_OBJECT_TRANSFERS()
public:
    // Bits of UpdateRect's result.
    enum UpdateResult : uint32_t
    {
        kLocalPositionChanged = 1,
        kRectChanged = 2,
        // A handler of the position change destroyed the rect transform:
        // nothing of it may be touched again.
        kEndedByHandler = 4,
    };

    RectTransform(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // On a sprite renderer's object: the size of its sprite in world units,
    // and the pivot where the sprite's own pivot lies (1 x 1 without one).
    void ResetFromContext() override;
    uint32_t GetMessageInterestMask() override;
    void OnMessageInterestChanged(uint32_t newMask) override;
    void Deactivate(DeactivateMode mode) override;

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // Computed first while it is all zero (not computed yet).
    const Rectf& GetRect();

    // Each stores the value and updates the rectangle unless the value is
    // approximately the stored one.
    void SetAnchorMin(const Vector2f& value) { StoreIfDifferent(m_AnchorMin, value); }
    void SetAnchorMax(const Vector2f& value) { StoreIfDifferent(m_AnchorMax, value); }
    void SetAnchoredPosition(const Vector2f& value) { StoreIfDifferent(m_AnchoredPosition, value); }
    void SetSizeDelta(const Vector2f& value) { StoreIfDifferent(m_SizeDelta, value); }
    void SetPivot(const Vector2f& value) { StoreIfDifferent(m_Pivot, value); }

    // Derives the local position and the own rectangle; UpdateResult bits.
    uint32_t UpdateRect();
    // UpdateRect, and when the rectangle changed the children's in turn,
    // each changed descendant told before its ancestors.
    void UpdateRectAndNotify();
    // Lets the script side reapply the values its layout drives, through the
    // script method the script image may have for it.
    void SendReapplyDrivenProperties();

    // Whether the screen point lies on the rectangle; without a camera the
    // rectangle's world x and y are taken as screen coordinates, with one the
    // ray through the point is tested against the rectangle's two triangles.
    bool ContainsScreenPoint(const Vector2f& point, const Camera* camera = nullptr);

    // The reactions to "OnTransformChanged" (mask of TransformChangeMask).
    void OnTransformChanged(int mask);

    // The local scale with its scale type, no notification: the canvas fits
    // several values and then sends one change mask.
    void SetLocalScaleWithoutNotification(const Vector3f& scale)
    {
        m_LocalScale = scale;
        UpdateLocalScaleType();
    }

    // The pivot point in the father's space (z of the local position).
    Vector3f ComputePivotPoint() const;

    // The seams of Transform: keeping the world rectangle on a father change,
    // and taking a plain transform's position as the anchored position.
    static void RecordForReparent(Transform& transform, RectTransformReparentRecord& record);
    static void RestoreAfterReparent(Transform& transform, const RectTransformReparentRecord& record);
    static void TakeOverAnchoredPosition(Transform& transform, float x, float y);

private:
    // The parent rectangle, the anchor corners and the rectangle in the
    // father's space, as UpdateRect derives them.
    Rectf ComputeRectInParent() const;
    // Inline: a layout pass sets unchanged values far more often than new ones.
    void StoreIfDifferent(Vector2f& field, const Vector2f& value)
    {
        if (!Vector2NearlyEqual(field, value))
            StoreAndRefresh(field, value);
    }
    void StoreAndRefresh(Vector2f& field, const Vector2f& value);
    // Children first: UpdateRect on each rect-transform child, recursing
    // into those whose rectangle changed, then their message. False when a
    // handler destroyed this rect transform.
    bool NotifyChangedChildren();

    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    Rectf m_Rect;
};

