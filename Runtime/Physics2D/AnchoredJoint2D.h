#pragma once
#include "Runtime/Core/Math.h"
#include "Runtime/Physics2D/Joint2D.h"

// A joint with a point on each body: `m_Anchor` in the joint's game object's
// local space, `m_ConnectedAnchor` in the connected rigid body's local space
// (in world units when there is none). Both are scaled by their transform's
// lossy scale, not rotated: the bodies' frames carry the rotation.
class AnchoredJoint2D : public Joint2D
{
    ORVEL_OBJECT_CLASS(AnchoredJoint2D, Joint2D, 229)
    ORVEL_OBJECT_TRANSFERS()
public:
    AnchoredJoint2D(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // An anchor with a component that is not finite becomes (0, 0).
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // Stored; a live joint is made again with it.
    void SetAnchor(const Vector2f& anchor);
    void SetConnectedAnchor(const Vector2f& anchor);
    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }

protected:
    // The anchors in the bodies' frames: scaled by the lossy scales.
    void GetLocalAnchors(float& ax, float& ay, float& bx, float& by) const;
    void RepairAnchors();

private:
    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
};
