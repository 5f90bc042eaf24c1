/*
 * Holds a 2D joint's two anchor points, keeps them finite and scales them for the bodies. Transfer
 * moves the values unchecked, and CheckConsistency zeroes a bad one afterwards, whereas the
 * setters refuse it and keep the old anchor. A setter stores the new value first and then rebuilds
 * the joint if one is live.
 */
#include "Runtime/Physics2D/AnchoredJoint2D.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics2D/ValueRepair2D.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

AnchoredJoint2D::AnchoredJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : Joint2D(label, mode), m_Anchor(0.0f, 0.0f), m_ConnectedAnchor(0.0f, 0.0f)
{
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AnchoredJoint2D, nullptr, true)

template<class TransferFunction>
void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}
ORVEL_INSTANTIATE_TRANSFER(AnchoredJoint2D);

// Each anchor is judged alone: (NaN, 2) becomes (0, 0) as a whole, while a finite partner keeps
// its value.
void AnchoredJoint2D::RepairAnchors()
{
    if (!physics2d_values::IsFiniteVector(m_Anchor))
        m_Anchor = Vector2f(0.0f, 0.0f);
    if (!physics2d_values::IsFiniteVector(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void AnchoredJoint2D::CheckConsistency()
{
    // Made before the base call, while the object surely exists; the repair below writes to
    // members and must not run on a destroyed component.
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    RepairAnchors();
}

void AnchoredJoint2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Anchor = Vector2f(0.0f, 0.0f);
    m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    // Refused before anything changes, so that the live joint stays.
    ORVEL_GUARD_OBJECT(physics2d_values::IsFiniteVector(anchor), "A 2D joint anchor must be finite; it is refused",
                       GetInstanceID());
    m_Anchor = anchor;
    // The new value is not compared with the old, so setting the same anchor also rebuilds a live
    // joint.
    if (GetJoint() != nullptr)
        RecreateJoint(false);
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    ORVEL_GUARD_OBJECT(physics2d_values::IsFiniteVector(anchor), "A 2D joint anchor must be finite; it is refused",
                       GetInstanceID());
    m_ConnectedAnchor = anchor;
    if (GetJoint() != nullptr)
        RecreateJoint(false);
}

void AnchoredJoint2D::GetLocalAnchors(float& ax, float& ay, float& bx, float& by) const
{
    float ownX, ownY, connectedX, connectedY;
    GetAnchorScales(ownX, ownY, connectedX, connectedY);
    // An anchor x of 0.5 under a scale of -2 gives -1, so a mirrored object mirrors its anchor.
    ax = m_Anchor.x * ownX;
    ay = m_Anchor.y * ownY;
    bx = m_ConnectedAnchor.x * connectedX;
    by = m_ConnectedAnchor.y * connectedY;
}
