/*
 * Keeps a rectangle's stored layout values and its derived state, the local position and own
 * rectangle, in step. Setters, loading and a parent change meet in UpdateRectAndNotify: UpdateRect
 * derives the state from the parent's rectangle, then NotifyChangedChildren carries a changed
 * rectangle down the tree. A move made from outside runs the other way, through
 * OnTransformChanged, which turns the new local position into an anchored position. Messages sent
 * on the way can run handlers that destroy the object, so result bits and ObjectLifeCheck decide
 * whether it may still be touched. Reparenting is a pair of calls, a record before and a restore
 * after.
 */
#include "Runtime/UI/RectTransform.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// "OnTransformChanged" is the message-interest bit 8 of a transform.
const uint32_t kRectTransformChangeInterest = 8u;

// `difference` is b - a.
bool RectTransformComponentsClose(float difference, float a, float b)
{
    // Up to a magnitude of 80 the fixed floor of 0.00008 decides; above that the limit grows with
    // the value, so at 1000 a difference just under 0.001 still counts as equal. A NaN difference
    // fails the comparison and so reads as not close.
    const float largest = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(difference) < std::max(0.000001F * largest, 0.00008F);
}

// Null and a transform of another class both give null. Under a plain transform a rect transform
// therefore takes no rectangle from its parent, and plain children are passed over when changes
// are pushed down.
RectTransform* AsRectTransform(Transform* transform)
{
    return transform != nullptr && transform->GetClassID() == RectTransform::kClassID
               ? static_cast<RectTransform*>(transform)
               : nullptr;
}

// Infinity or NaN read from a file becomes 0, as in the transform's own
// values: any one of them would make the derived position and rectangle,
// and everything drawn below them, not a number.
void ReplaceNonFinite(Vector2f& value)
{
    if (!std::isfinite(value.x))
        value.x = 0.0F;
    if (!std::isfinite(value.y))
        value.y = 0.0F;
}

// A rect transform without a game object has no receiver, so its change goes unannounced.
void SendDimensionsChange(RectTransform& rectTransform)
{
    if (rectTransform.GetGameObjectPtr() != nullptr)
        rectTransform.SendMessageToGameObject(kOnRectTransformDimensionsChange, MessageData());
}
} // namespace

bool Vector2WithinTolerance(const Vector2f& a, const Vector2f& b)
{
    // Both components at once: neither waits for the other's answer.
    return RectTransformComponentsClose(b.x - a.x, a.x, b.x) & RectTransformComponentsClose(b.y - a.y, a.y, b.y);
}

// With both anchors at the parent's centre the size delta is the whole size. In a parent rectangle
// of (-200, -150, 400, 300) these values give a 100 x 100 rectangle from (-50, -50).
// ResetToDefaults repeats the same five values, so the two must change together.
RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode mode)
    : Transform(label, mode),
      m_AnchorMin(0.5F, 0.5F),
      m_AnchorMax(0.5F, 0.5F),
      m_AnchoredPosition(0.0F, 0.0F),
      m_SizeDelta(100.0F, 100.0F),
      m_Pivot(0.5F, 0.5F)
{
    m_InterestFlag = kRectTransformChangeInterest;
}

void RectTransform::RegisterClass()
{
    RegisterObjectClass<RectTransform>(&ProduceObject<RectTransform>, false);
}

void RectTransform::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
    // Older data names the anchored position by its former name.
    if (GetFieldRenameTable() != nullptr)
        RegisterRenamedField("RectTransform", "m_Position", "m_AnchoredPosition");
}

void RectTransform::InitializeClass()
{
    RegisterMessageHandler(
        kClassID, kOnTransformChanged,
        [](Object* receiver, int, MessageData& data) {
            static_cast<RectTransform*>(receiver)->OnTransformChanged(data.GetInt());
        },
        MessageIdentifier::kIntParameter);
    // A move of an ancestor leaves the rectangle and anchored position as
    // they were (OnTransformChanged).
    Transform::RegisterPlainMoveClass(kClassID, Transform::kLeavesPlainMovesToAncestors);
    // Transform reaches this class through function pointers; CleanupClass sets the same ones back
    // to null, so a hook added here needs its counterpart there.
    SetRectTransformReparentCalls(&RecordForReparent, &RestoreAfterReparent);
    SetRectTransformAnchoredPositionCall(&TakeOverAnchoredPosition);
}

void RectTransform::CleanupClass()
{
    SetRectTransformReparentCalls(nullptr, nullptr);
    SetRectTransformAnchoredPositionCall(nullptr);
}

// The string names are the keys of the stored data, and the rename registered in
// RegisterClassCallbacks points at "m_AnchoredPosition", so changing one breaks reading existing
// data. The own rectangle is left out because UpdateRect derives it again after loading.
template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
}
ORVEL_INSTANTIATE_TRANSFER(RectTransform);

void RectTransform::AwakeAfterLoad(AwakeMode mode)
{
    // The change and dimension handlers may destroy this rect transform at
    // once.
    const ObjectLifeCheck life(*this);
    Super::AwakeAfterLoad(mode);
    if (!life.IsAlive())
        return;
    // Runs after the base class has woken the transform, with the values CheckConsistency has made
    // finite. The script side is then asked to reapply its values even if the rectangle came out
    // unchanged.
    UpdateRectAndNotify();
    if (life.IsAlive())
        SendReapplyDrivenProperties();
}

void RectTransform::CheckConsistency()
{
    // Before the transform's check, which may wake this transform's children
    // and so have them read this rectangle.
    ReplaceNonFinite(m_AnchorMin);
    ReplaceNonFinite(m_AnchorMax);
    ReplaceNonFinite(m_AnchoredPosition);
    ReplaceNonFinite(m_SizeDelta);
    ReplaceNonFinite(m_Pivot);
    Super::CheckConsistency();
}

void RectTransform::ResetToDefaults()
{
    Super::ResetToDefaults();
    // These are plain assignments, not setter calls: they neither recompute the rectangle nor send
    // a message.
    m_AnchorMin = Vector2f(0.5F, 0.5F);
    m_AnchorMax = Vector2f(0.5F, 0.5F);
    m_AnchoredPosition = Vector2f(0.0F, 0.0F);
    m_SizeDelta = Vector2f(100.0F, 100.0F);
    m_Pivot = Vector2f(0.5F, 0.5F);
}

uint32_t RectTransform::GetMessageInterestMask()
{
    RefreshPlainMoveKinds();
    return kRectTransformChangeInterest;
}

void RectTransform::OnMessageInterestChanged(uint32_t)
{
    // The mask passed in is ignored and the fixed interest put back. Without that bit
    // OnTransformChanged could miss a move, and the anchored position would fall behind the local
    // position.
    m_InterestFlag = kRectTransformChangeInterest;
}

void RectTransform::Deactivate(DeactivateMode mode)
{
    // The removal message belongs to the destruction of the component alone; the request to
    // reapply driven values below goes out for every mode.
    if (mode == kDeactivateBeforeDestroyingComponent && GetGameObjectPtr() != nullptr)
    {
        MessageData data;
        SendMessageToHierarchy(kOnRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

// An all-zero rectangle doubles as the mark for "not computed", so one that really is all zero,
// such as a size of 0 x 0, is derived again on each call. UpdateRect is used without the notifying
// step: a first read sends no dimension message and does not descend into the children.
const Rectf& RectTransform::GetRect()
{
    if (m_Rect.x == 0.0F && m_Rect.y == 0.0F && m_Rect.width == 0.0F && m_Rect.height == 0.0F &&
        (UpdateRect() & kEndedByHandler) != 0)
    {
        // Destroyed by a handler of its own update: nothing of it is read.
        static const Rectf s_NoRect(0.0F, 0.0F, 0.0F, 0.0F);
        return s_NoRect;
    }
    return m_Rect;
}

void RectTransform::StoreAndRefresh(Vector2f& field, const Vector2f& value)
{
    // Stored before the update, because UpdateRect reads the field and not the argument. Handlers
    // may have destroyed this object by the time the call returns.
    field = value;
    UpdateRectAndNotify();
}

// The anchors are fractions of the parent rectangle, and the size delta is added to the distance
// between them. Parent (-200, -150, 400, 300), anchors (0, 0) and (1, 0), anchored position (0,
// 10), size delta (-20, 50) and pivot (0.5, 0.5) give x = -200 + 10 = -190, y = -150 + 10 - 25 =
// -165, width 400 - 20 = 380 and height 50.
Rectf RectTransform::ComputeRectInParent() const
{
    Rectf parentRect;
    // Asking the parent for its rectangle may compute it first, and so on up the chain, so a child
    // can be updated before its ancestors have been.
    if (RectTransform* parent = AsRectTransform(GetParent()))
        parentRect = parent->GetRect();
    const Vector2f anchorLow(parentRect.x + parentRect.width * m_AnchorMin.x,
                             parentRect.y + parentRect.height * m_AnchorMin.y);
    const Vector2f anchorHigh(parentRect.x + parentRect.width * m_AnchorMax.x,
                              parentRect.y + parentRect.height * m_AnchorMax.y);
    return Rectf(anchorLow.x + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x,
                 anchorLow.y + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y,
                 anchorHigh.x - anchorLow.x + m_SizeDelta.x, anchorHigh.y - anchorLow.y + m_SizeDelta.y);
}

// The same formula as in UpdateRect, without storing anything. OnTransformChanged needs the two to
// agree, since it takes the difference from the local position as the distance moved.
Vector3f RectTransform::ComputePivotPoint() const
{
    const Rectf inParent = ComputeRectInParent();
    return Vector3f(inParent.x + inParent.width * m_Pivot.x, inParent.y + inParent.height * m_Pivot.y,
                    m_LocalPosition.z);
}

uint32_t RectTransform::UpdateRect()
{
    const Rectf inParent = ComputeRectInParent();
    const Vector3f pivotPoint(inParent.x + inParent.width * m_Pivot.x, inParent.y + inParent.height * m_Pivot.y,
                              m_LocalPosition.z);
    uint32_t result = 0;
    if (!(m_LocalPosition == pivotPoint))
    {
        // Stored before the message goes out: a handler that causes another UpdateRect then finds
        // the position already equal and does not start the same message again.
        m_LocalPosition = pivotPoint;
        m_PendingMask |= kPositionChanged;
        // The handlers (a pixel-perfect element's script among them) may
        // destroy this rect transform at once.
        const ObjectLifeCheck life(*this);
        // The awake bit makes OnTransformChanged return early, so a position derived from the
        // anchored position is not converted back into one.
        SendTransformChanged(kPositionChanged | kAwakeAfterLoadChanged);
        if (!life.IsAlive())
            return kLocalPositionChanged | kEndedByHandler;
        result |= kLocalPositionChanged;
    }
    // Relative to the pivot point. The example of ComputeRectInParent has its pivot point at (0,
    // -140) and so the own rectangle (-190, -25, 380, 50). Raising the anchored position by 20
    // raises the pivot point as much and leaves this rectangle alone, so a pure move does not set
    // kRectChanged.
    const Rectf own(inParent.x - pivotPoint.x, inParent.y - pivotPoint.y, inParent.width, inParent.height);
    if (own != m_Rect)
    {
        m_Rect = own;
        result |= kRectChanged;
    }
    return result;
}

bool RectTransform::NotifyChangedChildren()
{
    const int count = GetChildrenCount();
    if (count == 0)
        return true;
    // The messages run script handlers that may destroy, add or move
    // children (or this rect transform): the children are taken as they
    // stand now, and each is looked at only while it lives and is still here.
    ObjectSnapshot<RectTransform> children;
    for (int i = 0; i < count; ++i)
    {
        if (RectTransform* child = AsRectTransform(GetChild(i)))
            children.Add(*child);
    }
    const ObjectLifeCheck self(*this);
    for (size_t at = 0; at < children.Size(); ++at)
    {
        // Tested before each child, since the previous child's handlers may have destroyed this
        // object and `this` is compared next.
        if (!self.IsAlive())
            return false;
        RectTransform* child = children.LiveAt(at);
        if (child == nullptr || child->GetParent() != this)
            continue;
        const uint32_t result = child->UpdateRect();
        // Grandchildren depend on the child's rectangle and not on its position, so a child that
        // merely moved ends the descent here.
        if ((result & kEndedByHandler) != 0 || (result & kRectChanged) == 0)
            continue;
        // False means the child was destroyed while its descendants were being told; it can no
        // longer receive its own message.
        if (!child->NotifyChangedChildren())
            continue;
        SendDimensionsChange(*child);
    }
    return self.IsAlive();
}

void RectTransform::UpdateRectAndNotify()
{
    const uint32_t result = UpdateRect();
    // The ended bit must be respected before anything else: NotifyChangedChildren would read
    // members of a destroyed object.
    if ((result & kEndedByHandler) != 0 || (result & kRectChanged) == 0)
        return;
    if (NotifyChangedChildren())
        SendDimensionsChange(*this);
}

void RectTransform::SendReapplyDrivenProperties()
{
    // Only while the script manager is loaded; nothing while the script image
    // has no such method.
    ScriptingManager* manager = ScriptingManagerInstance();
    if (manager == nullptr)
        return;
    ScriptMethodRef method = manager->GetCommonClasses().rectTransformSendReapplyDrivenProperties;
    if (method.IsNull())
        return;
    ScriptingObjectPtr object = GetOrCreateScriptObject(this);
    if (object == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.PushObject(object);
    invocation.contextInstanceId = GetInstanceID();
    invocation.logException = true;
    invocation.Call();
}

void RectTransform::OnTransformChanged(int mask)
{
    if ((mask & kParentChanged) != 0)
    {
        // Under a new parent the anchored position stays and the local position is derived from
        // it, the reverse of the move handled below.
        UpdateRectAndNotify();
        return;
    }
    if ((mask & kPositionChanged) == 0 || (mask & (kAwakeAfterLoadChanged | kSiblingOrderChanged)) != 0)
        return;
    // A move of an ancestor leaves the local position, and so the anchored
    // position that follows it, as it was.
    if ((mask & kInheritedChange) != 0)
        return;
    // Computed from the stored values, so it is still the place before the move. If the local y
    // went from -140 to -100 with an anchored y of 10, the new anchored y is -100 + 10 + 140 = 50.
    // UpdateRect then arrives at -100 itself and has no further position change to send.
    const Vector3f pivotPoint = ComputePivotPoint();
    SetAnchoredPosition(Vector2f(m_LocalPosition.x + m_AnchoredPosition.x - pivotPoint.x,
                                 m_LocalPosition.y + m_AnchoredPosition.y - pivotPoint.y));
}

bool RectTransform::ContainsScreenPoint(const Vector2f& point, const Camera* camera)
{
    const Rectf rect = GetRect();
    // The corners run around the outline. Both the two triangles sharing the diagonal 0-2 and the
    // edge loops, which join each corner to the one before it, rely on this order.
    const Vector3f corners[4] = {
        TransformPoint(Vector3f(rect.x, rect.y, 0.0F)),
        TransformPoint(Vector3f(rect.x, rect.y + rect.height, 0.0F)),
        TransformPoint(Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0F)),
        TransformPoint(Vector3f(rect.x + rect.width, rect.y, 0.0F)),
    };
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(point.x, point.y);
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    // Even-odd crossings of a ray towards +x.
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector3f& a = corners[i];
        const Vector3f& b = corners[j];
        // The y test comes first and skips horizontal edges, which keeps the division from having
        // a zero divisor. For a square from (0, 0) to (10, 10) and the point (5, 5), the edge at x
        // = 10 is the one crossing, which makes it inside.
        if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    if (inside)
        return true;
    // A point on an edge counts as inside.
    const Vector3f p(point.x, point.y, 0.0F);
    float nearest = INFINITY;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector3f edge = corners[i] - corners[j];
        const float lengthSquared = Dot(edge, edge);
        // An edge of no length, as in a rectangle of zero width, uses its corner instead of
        // dividing by zero. The clamp below keeps the nearest point within the edge.
        float t = lengthSquared > 0.0F ? Dot(p - corners[j], edge) / lengthSquared : 0.0F;
        t = std::min(std::max(t, 0.0F), 1.0F);
        nearest = std::min(nearest, Magnitude(p - (corners[j] + edge * t)));
    }
    return nearest == 0.0F;
}

void RectTransform::RecordForReparent(Transform& transform, RectTransformReparentRecord& record)
{
    // Unchecked cast: the caller has to pass a rect transform, here and in RestoreAfterReparent.
    RectTransform& self = static_cast<RectTransform&>(transform);
    record.rect = self.GetRect();
    record.worldPosition = self.GetPosition();
}

void RectTransform::RestoreAfterReparent(Transform& transform, const RectTransformReparentRecord& record)
{
    RectTransform& self = static_cast<RectTransform&>(transform);
    // Derives the rectangle under the new parent first, to have something to compare with the
    // recorded one.
    if ((self.UpdateRect() & kEndedByHandler) != 0)
        return;
    // The anchors stay and the size delta takes up the difference. Stretched across a parent 400
    // wide with a delta of 0, then moved under one 300 wide, the width falls to 300 and the delta
    // becomes 100, which restores 400.
    self.m_SizeDelta += Vector2f(record.rect.width - self.m_Rect.width, record.rect.height - self.m_Rect.height);
    // The new size shifts the pivot point when the anchors or pivot make it do so; the position
    // must be brought up to date before the remaining distance is measured.
    if ((self.UpdateRect() & kEndedByHandler) != 0)
        return;
    const Vector3f moved = record.worldPosition - self.GetPosition();
    const Transform* parent = self.GetParent();
    const Matrix4x4f worldToLocal = parent != nullptr ? parent->GetWorldToLocalMatrix() : self.GetWorldToLocalMatrix();
    // `moved` is a difference between two points, so it is converted as a direction, without the
    // parent's translation.
    const Vector3f local = worldToLocal.MultiplyVector3(moved);
    self.m_AnchoredPosition += Vector2f(local.x, local.y);
    self.UpdateRectAndNotify();
}

void RectTransform::TakeOverAnchoredPosition(Transform& transform, float x, float y)
{
    // Stores the value without deriving anything from it; the rectangle and local position follow
    // at the next update.
    if (transform.GetClassID() == kClassID)
        static_cast<RectTransform&>(transform).m_AnchoredPosition = Vector2f(x, y);
}

void RectTransform::ResetFromContext()
{
    Super::ResetFromContext();
    GameObject* gameObject = GetGameObjectPtr();
    Component* found = gameObject != nullptr ? gameObject->FindComponent(SpriteRenderer::kClassID) : nullptr;
    if (found == nullptr)
        return;
    Sprite* sprite = static_cast<SpriteRenderer*>(found)->GetSprite();
    if (sprite == nullptr)
    {
        SetSizeDelta(Vector2f(1.0F, 1.0F));
        return;
    }
    const Rectf& pixels = sprite->GetRect();
    const float pixelsPerUnit = sprite->GetPixelsToUnits();
    // A sprite of 200 x 100 pixels at 100 pixels per unit gives 2 x 1. With 0 pixels per unit the
    // quotient is infinite or NaN, which the test below catches.
    const Vector2f size(pixels.width / pixelsPerUnit, pixels.height / pixelsPerUnit);
    // A sprite of no pixels per unit has no size in units: taken over, it
    // would make this rectangle, and everything laid out below it, not a
    // number.
    if (!std::isfinite(size.x) || !std::isfinite(size.y))
    {
        ErrorStringObject(FormatString("The sprite '%s' has %g pixels per unit: the rect transform keeps its size.",
                                       sprite->GetName(), pixelsPerUnit),
                          GetInstanceID());
        return;
    }
    // Read before the size's messages, whose handlers may destroy the sprite
    // or this rect transform.
    const bool takesPivot = size.x != 0.0F && size.y != 0.0F;
    Vector2f pivot = m_Pivot;
    if (takesPivot)
    {
        // The lower corner is measured from the sprite's pivot, so its negative over the size is
        // the pivot as a fraction: (-1, -0.5) with size 2 x 1 gives (0.5, 0.5). A zero width or
        // height would divide by zero, hence takesPivot.
        const Vector3f lower = sprite->ComputeBounds().GetMin();
        pivot = Vector2f(-lower.x / size.x, -lower.y / size.y);
    }
    const ObjectLifeCheck life(*this);
    SetSizeDelta(size);
    if (takesPivot && life.IsAlive())
        SetPivot(pivot);
}
