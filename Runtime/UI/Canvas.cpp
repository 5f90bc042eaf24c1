#include "Runtime/UI/Canvas.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderScriptCalls.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
const float kCanvasMinimumScale = 0.0001F;
const float kCanvasLoadedMinimumScale = 0.001F;
const float kCanvasDefaultPlaneDistance = 100.0F;
const FieldMetaFlags kCanvasCameraFlags = 2048;
const FieldMetaFlags kCanvasSortingFlags = 1;

// The canvases whose hierarchy is hearing that they leave the update lists.
// Such a canvas has left its parent canvas's lists but still names that
// parent; a parent destroyed meanwhile forgets it here (main thread only).
std::vector<Canvas*>& LeavingCanvases()
{
    static std::vector<Canvas*> s_Leaving;
    return s_Leaving;
}

// A canvas whose component is being destroyed still counts as enabled while
// its hierarchy hears that it leaves: the canvases below must pass it over,
// as they pass a disabled one, and nest in the canvas above it, not in the
// one about to go (whose end would leave them standing as roots of their
// own, drawn apart and fitted to the screen).
bool IsLeavingCanvas(const Canvas& canvas)
{
    const std::vector<Canvas*>& leaving = LeavingCanvases();
    return std::find(leaving.begin(), leaving.end(), &canvas) != leaving.end();
}

void ForgetLeavingCanvas(const Canvas& canvas)
{
    std::vector<Canvas*>& leaving = LeavingCanvases();
    const auto found = std::find(leaving.rbegin(), leaving.rend(), &canvas);
    if (found != leaving.rend())
        leaving.erase(std::next(found).base());
}

// The handlers of the messages a fit sends may destroy the canvas, its rect
// or its game object at once; the fit asks this before it goes on. Never
// reads the objects: they may be freed.
class CanvasLifeCheck
{
public:
    explicit CanvasLifeCheck(const Object& object, const Object* other = nullptr)
        : m_Object(&object),
          m_Other(other),
          m_ID(object.GetInstanceID()),
          m_OtherID(other != nullptr ? other->GetInstanceID() : 0),
          m_Withdrawals(CountObjectWithdrawals())
    {
    }

    bool IsAlive() const
    {
        // Nothing left the id table since: no lookup needed.
        if (CountObjectWithdrawals() == m_Withdrawals)
            return true;
        return FindLiveObject(m_ID) == m_Object && (m_Other == nullptr || FindLiveObject(m_OtherID) == m_Other);
    }

private:
    const Object* m_Object;
    const Object* m_Other;
    InstanceID m_ID;
    InstanceID m_OtherID;
    uint64_t m_Withdrawals;
};

// The nearest canvas on `transform`'s game object or above it that is active
// and enabled, and not leaving.
Canvas* FindEnabledCanvasFrom(Transform* transform)
{
    // The disabled canvases passed on the way: meeting one again means the
    // father chain loops (damaged data, before the load's check breaks it).
    std::vector<const Canvas*> passed;
    while (transform != nullptr)
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        if (gameObject == nullptr)
            return nullptr;
        Canvas* found = static_cast<Canvas*>(FindComponentInParents(*gameObject, Canvas::kClassID));
        if (found == nullptr)
            return nullptr;
        if (found->IsActiveAndEnabled() && !IsLeavingCanvas(*found))
            return found;
        if (std::find(passed.begin(), passed.end(), found) != passed.end())
            return nullptr;
        passed.push_back(found);
        // Damaged data can list a canvas whose own link back is gone (until
        // the load's check mends it): the search ends there.
        GameObject* foundObject = found->GetGameObjectPtr();
        Transform* foundTransform = foundObject != nullptr ? foundObject->GetTransform() : nullptr;
        transform = foundTransform != nullptr ? foundTransform->GetParent() : nullptr;
    }
    return nullptr;
}
} // namespace

Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_RenderMode(kRenderModeWorldSpace),
      m_PlaneDistance(kCanvasDefaultPlaneDistance),
      m_PixelPerfect(false),
      m_ReceivesEvents(true),
      m_OverrideSorting(false),
      m_OverridePixelPerfect(false),
      m_SortingLayerID(0),
      m_SortingOrder(0),
      m_ScaleFactor(1.0F),
      m_ReferencePixelsPerUnit(100.0F),
      m_ParentCanvas(nullptr),
      m_OrderInParent(0.0F),
      m_BoundsDirty(true),
      m_CachedSortingLayerValue(0)
{
}

// A canvas destroyed while still listed leaves the lists, and the canvases
// below it stand on their own until their hierarchy is looked at again.
Canvas::~Canvas()
{
    m_Elements.Release();
    ReleaseBatches();
    if (CanvasManager* manager = GetCanvasManagerPtr())
    {
        manager->RemoveRootCanvas(*this);
        manager->ForgetCanvas(*this);
    }
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveFromNested(*this);
    for (Canvas* nested : m_NestedCanvases)
    {
        nested->m_ParentCanvas = nullptr;
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->AddRootCanvas(*nested);
    }
    // Canvases below that sort on their own stand in the root list, not in
    // the nested one, and still name this canvas as their parent.
    if (CanvasManager* manager = GetCanvasManagerPtr())
    {
        for (Canvas* listed : manager->GetRootCanvases())
            if (listed->m_ParentCanvas == this)
                listed->m_ParentCanvas = nullptr;
    }
    // So do canvases in the middle of leaving, which are in neither list;
    // this one, leaving even more than once, is forgotten there.
    std::erase(LeavingCanvases(), this);
    for (Canvas* leaving : LeavingCanvases())
        if (leaving->m_ParentCanvas == this)
            leaving->m_ParentCanvas = nullptr;
}

void Canvas::RegisterClass()
{
    RegisterObjectClass<Canvas>(&ProduceObject<Canvas>, false);
}

void Canvas::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

void Canvas::InitializeClass()
{
    CreateCanvasManager();
    RegisterMessageHandler(
        kClassID, kOnTransformChanged,
        [](Object* receiver, int, MessageData& data) { static_cast<Canvas*>(receiver)->OnTransformChanged(data.GetInt()); },
        MessageIdentifier::kIntParameter);
    Transform::RegisterPlainMoveClass(kClassID, Transform::kTakesOverPlainMoves);
    RegisterMessageHandler(
        kClassID, kOnCanvasHierarchyChanged,
        [](Object* receiver, int, MessageData&) { static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged(); },
        MessageIdentifier::kNoParameter);
}

void Canvas::CleanupClass()
{
    DestroyCanvasManager();
}

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", kCanvasCameraFlags);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.AlignTo4();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kCanvasSortingFlags);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kCanvasSortingFlags);
}
ORVEL_INSTANTIATE_TRANSFER(Canvas);

void Canvas::AwakeAfterLoad(AwakeMode mode)
{
    // Joining the update lists tells the hierarchy of the canvas, and the
    // graphics' scripts hearing it may destroy this canvas at once.
    const CanvasLifeCheck awake(*this);
    Super::AwakeAfterLoad(mode);
    if (!awake.IsAlive())
        return;
    SetElementRebuild();
    // Fields changed from code: the canvas takes the screen again at once and
    // its elements re-measure, before the next frame's fit would.
    if (mode == kAwakeFromCode && IsActiveAndEnabled())
    {
        const CanvasLifeCheck life(*this);
        FitToScreen(true);
        if (!life.IsAlive())
            return;
        SendToHierarchy(kOnRectTransformDimensionsChange);
    }
    if ((mode & (kAwakeLoadedFromFile | kAwakeInstantiated | kAwakeActivated)) != 0)
        m_CachedSortingLayerValue = static_cast<int16_t>(GetSortingLayerValueFromUniqueId(m_SortingLayerID));
}

void Canvas::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // NaN counts as too small.
    if (!(m_ScaleFactor >= kCanvasLoadedMinimumScale))
        m_ScaleFactor = kCanvasLoadedMinimumScale;
    // A distance that is not a finite number would place a camera canvas,
    // and size it, at NaN every frame.
    if (!std::isfinite(m_PlaneDistance))
        m_PlaneDistance = kCanvasDefaultPlaneDistance;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr && manager != nullptr)
    {
        const bool nested = m_ParentCanvas->IsNested(*this);
        if (m_OverrideSorting && nested)
        {
            m_ParentCanvas->RemoveFromNested(*this);
            m_ParentCanvas->SetElementRebuild();
            manager->AddRootCanvas(*this);
        }
        else if (!m_OverrideSorting && !nested)
        {
            m_ParentCanvas->m_NestedCanvases.push_back(this);
            m_ParentCanvas->SetElementRebuild();
            manager->RemoveRootCanvas(*this);
        }
    }
    if (manager != nullptr && GetRenderMode() == kRenderModeScreenSpaceOverlay)
        manager->SortRootCanvases();
}

void Canvas::JoinUpdateLists()
{
    // Enabled again by a handler of its own leave, it has left its listed
    // place but still names the parent it had: it leaves no more, and takes
    // its place anew as a canvas without a parent does.
    if (IsLeavingCanvas(*this))
    {
        ForgetLeavingCanvas(*this);
        m_ParentCanvas = nullptr;
    }
    // A canvas can find its parent canvas before it is enabled: a scene's
    // objects wake one after another, and a parent canvas enabled first sends
    // its hierarchy message to this one while it already counts as active.
    // Such a canvas is nested; the root list takes it only when it has no
    // parent canvas or sorts on its own, and then once.
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager != nullptr && (m_ParentCanvas == nullptr || m_OverrideSorting) &&
        manager->RenderOrderOf(*this) == static_cast<int>(manager->GetRootCanvases().size()))
        manager->AddRootCanvas(*this);
    // Its own place directly, not through its own handler of the message
    // below: the canvases under it find theirs through the message.
    UpdateParentCanvas();
    // The handlers below (the graphics' scripts) may destroy this canvas at
    // once; its destruction has then left every list.
    const ObjectLifeCheck life(*this);
    SendToHierarchy(kOnCanvasHierarchyChanged);
    if (!life.IsAlive())
        return;
    if (Transform* transform = GetTransformPtr())
        m_Elements.worldToCanvas = transform->GetWorldToLocalMatrix();
    SetElementRebuild();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetElementRebuild();
}

void Canvas::LeaveUpdateLists()
{
    LeaveListedPlace();
    const ObjectLifeCheck life(*this);
    // The handlers may move this canvas away from its parent canvas and
    // destroy that one: it is then forgotten as this canvas's parent.
    LeavingCanvases().push_back(this);
    SendToHierarchy(kOnCanvasHierarchyChanged);
    // A canvas destroyed meanwhile forgot itself.
    if (!life.IsAlive())
        return;
    ForgetLeavingCanvas(*this);
    // A handler that enabled this canvas again had it join its lists anew,
    // in its place and with its elements: the rest of the leave would undo
    // that and leave an enabled canvas listed nowhere, never drawn.
    if (IsInUpdateLists())
        return;
    // The message reaches this canvas too, which still counts as enabled
    // while its component is destroyed: one that a handler moved under
    // another canvas found that one and was nested in it, and would stay
    // listed there.
    LeaveListedPlace();
    m_ParentCanvas = nullptr;
    ReleaseBatches();
    m_Elements.Clear();
}

Canvas& Canvas::GetRootCanvas()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

const Canvas& Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

int Canvas::GetRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == kRenderModeScreenSpaceCamera && root.m_Camera.Get() == nullptr)
        return kRenderModeScreenSpaceOverlay;
    return root.m_RenderMode;
}

Camera* Canvas::GetCamera() const
{
    return GetRootCanvas().m_Camera.Get();
}

void Canvas::SetCamera(Camera* camera)
{
    m_Camera = camera;
}

bool Canvas::GetPixelPerfect() const
{
    for (const Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
    {
        if (canvas->m_OverridePixelPerfect)
            return canvas->m_PixelPerfect;
    }
    return GetRootCanvas().m_PixelPerfect;
}

int Canvas::GetRenderOrder() const
{
    const CanvasManager* manager = GetCanvasManagerPtr();
    return manager != nullptr ? manager->RenderOrderOf(*this) : 0;
}

void Canvas::SetScaleFactor(float scaleFactor)
{
    // NaN is refused before the floor, which would otherwise turn it into
    // the floor value; so is infinity (a zero reference size divided into the
    // screen), which would size the canvas to nothing at an infinite scale.
    if (std::isnan(scaleFactor) || scaleFactor == std::numeric_limits<float>::infinity())
        return;
    Canvas& root = GetRootCanvas();
    scaleFactor = std::max(scaleFactor, kCanvasMinimumScale);
    if (scaleFactor == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = scaleFactor;
    const CanvasLifeCheck life(root);
    root.FitToScreen(true);
    if (!life.IsAlive())
        return;
    root.SendToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float pixelsPerUnit)
{
    if (std::isnan(pixelsPerUnit) || pixelsPerUnit == std::numeric_limits<float>::infinity())
        return;
    Canvas& root = GetRootCanvas();
    pixelsPerUnit = std::max(pixelsPerUnit, kCanvasMinimumScale);
    if (pixelsPerUnit == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = pixelsPerUnit;
    root.SendToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetOverrideSorting(bool overrideSorting)
{
    m_OverrideSorting = overrideSorting;
    CheckConsistency();
}

void Canvas::SetSortingLayerID(uint32_t uniqueId)
{
    m_SortingLayerID = uniqueId;
    m_CachedSortingLayerValue = static_cast<int16_t>(GetSortingLayerValueFromUniqueId(uniqueId));
}

void Canvas::FitToScreen(bool placeCamera)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    const bool screenSpace = m_RenderMode == kRenderModeScreenSpaceOverlay || m_RenderMode == kRenderModeScreenSpaceCamera;
    // Without a camera registry there is no screen to fit to.
    const CameraRegistry* registry = GetCameraRegistryPtr();
    const CanvasLifeCheck life(*this, transform);
    if (m_ParentCanvas == nullptr && screenSpace && transform != nullptr &&
        transform->GetClassID() == RectTransform::kClassID &&
        (registry != nullptr || GetRenderMode() == kRenderModeScreenSpaceCamera))
    {
        RectTransform& rect = *static_cast<RectTransform*>(transform);
        rect.SetAnchorMin(Vector2f(0, 0));
        if (!life.IsAlive())
            return;
        rect.SetAnchorMax(Vector2f(0, 0));
        if (!life.IsAlive())
            return;
        rect.SetPivot(Vector2f(0.5F, 0.5F));
        if (!life.IsAlive())
            return;
        const int mode = GetRenderMode();
        float width = 0.0F;
        float height = 0.0F;
        float scale = m_ScaleFactor;
        if (mode == kRenderModeScreenSpaceCamera)
        {
            const Camera& camera = *m_Camera.Get();
            const Rectf pixels = camera.GetPixelRect();
            width = pixels.width;
            height = pixels.height;
            float pixelSize = 1.0F;
            if (height != 0.0F && !std::isnan(height))
            {
                pixelSize = camera.GetOrthographic()
                                ? 2.0F * camera.GetOrthographicSize() / height
                                : 2.0F * m_PlaneDistance * std::tan(camera.GetFov() * 0.5F * 0.017453292F) / height;
            }
            scale = pixelSize * m_ScaleFactor;
        }
        else
        {
            float x = 0.0F;
            float y = 0.0F;
            registry->GetWindowRect(x, y, width, height);
        }
        const Vector2f size(width / m_ScaleFactor, height / m_ScaleFactor);
        if (!(rect.GetSizeDelta() == size))
        {
            rect.SetSizeDelta(size);
            if (!life.IsAlive())
                return;
        }
        int mask = 0;
        const Vector3f& localScale = rect.GetLocalScale();
        if (localScale.x != scale || localScale.y != scale || localScale.z != scale)
        {
            rect.SetLocalScaleWithoutNotification(Vector3f(scale, scale, scale));
            mask |= kScaleChanged;
        }
        if (mode == kRenderModeScreenSpaceOverlay)
        {
            rect.SetAnchoredPosition(Vector2f(width * 0.5F, height * 0.5F));
            if (!life.IsAlive())
                return;
            const Quaternionf rotation = rect.GetRotation();
            const Quaternionf identity = Quaternionf::Identity();
            if (rotation.x != identity.x || rotation.y != identity.y || rotation.z != identity.z ||
                rotation.w != identity.w)
            {
                rect.SetRotationWithoutNotification(identity);
                mask |= kRotationChanged;
            }
        }
        else if (placeCamera)
        {
            PlaceInFrontOfCamera(mask);
            if (!life.IsAlive())
                return;
        }
        if (mask != 0)
        {
            rect.SendTransformChanged(mask);
            if (!life.IsAlive())
                return;
        }
    }
    // A nested canvas's fit may change the list, or end this canvas.
    const std::vector<Canvas*> nestedCanvases = m_NestedCanvases;
    for (Canvas* nested : nestedCanvases)
    {
        if (std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), nested) == m_NestedCanvases.end())
            continue;
        nested->FitToScreen(true);
        if (!life.IsAlive())
            return;
    }
}

void Canvas::PlaceInFrontOfCamera(int& mask)
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != kRenderModeScreenSpaceCamera)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    Camera* camera = m_Camera.Get();
    GameObject* cameraObject = camera != nullptr ? camera->GetGameObjectPtr() : nullptr;
    Transform* cameraTransform = cameraObject != nullptr ? cameraObject->GetTransform() : nullptr;
    if (transform == nullptr || cameraTransform == nullptr || cameraTransform->IsChildOf(*transform))
        return;
    Vector3f position;
    Quaternionf rotation;
    cameraTransform->GetPositionAndRotation(position, rotation);
    const Vector3f placed = position + RotateVectorByQuat(rotation, Vector3f(0, 0, 1)) * m_PlaneDistance;
    if (!(transform->GetPosition() == placed))
    {
        transform->SetPositionWithoutNotification(placed);
        mask |= kPositionChanged;
    }
    const Quaternionf current = transform->GetRotation();
    if (current.x != rotation.x || current.y != rotation.y || current.z != rotation.z || current.w != rotation.w)
    {
        transform->SetRotationWithoutNotification(rotation);
        mask |= kRotationChanged;
    }
}

void Canvas::LeaveListedPlace()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->RemoveRootCanvas(*this);
    }
    else
    {
        m_ParentCanvas->RemoveFromNested(*this);
        m_ParentCanvas->SetElementRebuild();
    }
}

void Canvas::UpdateParentCanvas()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    Canvas* newParent = transform != nullptr ? FindEnabledCanvasFrom(transform->GetParent()) : nullptr;
    // A parent chain that leads back here (damaged data) is no parent.
    for (Canvas* above = newParent; above != nullptr; above = above->m_ParentCanvas)
    {
        if (above == this)
        {
            newParent = nullptr;
            break;
        }
    }
    if (newParent == m_ParentCanvas)
        return;
    if (m_ParentCanvas != nullptr)
    {
        m_BoundsDirty = true;
        m_ParentCanvas->MarkBoundsDirtyUpwards();
    }
    if (newParent != nullptr)
        newParent->MarkBoundsDirtyUpwards();

    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveRootCanvas(*this);
    }
    else
    {
        m_ParentCanvas->RemoveFromNested(*this);
        m_ParentCanvas->SetElementRebuild();
    }
    if (newParent == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->AddRootCanvas(*this);
    }
    else
    {
        newParent->m_NestedCanvases.push_back(this);
        newParent->SetElementRebuild();
    }
    m_ParentCanvas = newParent;
}

bool Canvas::MovesElementsAlong() const
{
    return !(GetRenderMode() != kRenderModeWorldSpace && GetPixelPerfect());
}

bool Canvas::TakesOverPlainMovesBelow() const
{
    // The same test as OnTransformChanged's before it marks the renderers.
    return IsActiveAndEnabled() && MovesElementsAlong() && GetTransformPtr() != nullptr &&
           GetCanvasManagerPtr() != nullptr;
}

void Canvas::OnTransformChanged(int mask)
{
    if (!IsActiveAndEnabled())
        return;
    if ((mask & kParentChanged) != 0)
        UpdateParentCanvas();
    if ((mask & kSiblingOrderChanged) != 0 && m_ParentCanvas != nullptr)
        m_ParentCanvas->SetElementRebuild();
    // The renderers of this canvas's own elements (not those below a further
    // canvas) moved with it: their canvas-space geometry stays. The element
    // list holds exactly them; one out of date is rebuilt, which refreshes
    // every renderer in full.
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const auto& slots = m_Elements.GetSlots();
    const uint32_t walk = Transform::GetChangeWalkSerial();
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager != nullptr && Transform::IsPlainMove(mask) && MovesElementsAlong())
    {
        // A plain move is taken over (TakesOverPlainMovesBelow): the change
        // walk passes by the renderers' own handlers, so each is marked here,
        // and its mark for the walk still serves a renderer the walk reaches.
        // A list to be rebuilt may still hold renderers that left; the
        // rebuild refreshes every renderer it finds in full.
        std::vector<CanvasRenderer*>& waiting = manager->GetWaitingRenderers(*this);
        const size_t count = m_Elements.rebuild ? 0 : slots.Size();
        for (size_t i = 0; i < count; ++i)
        {
            // Asked for ahead, a step of the chain at a time: the slot (inside
            // its renderer), then the renderer, then, for the apply pass that
            // follows, the renderer's game object.
            if (i + 16 < count)
                __builtin_prefetch(slots[i + 16]);
            if (i + 8 < count && slots[i + 8] != nullptr)
                __builtin_prefetch(slots[i + 8]->owner);
            if (i + 4 < count && slots[i + 4] != nullptr && slots[i + 4]->owner != nullptr)
                slots[i + 4]->owner->GetGameObjectLink().Prefetch();
            CanvasElementSlot* slot = slots[i];
            if (slot != nullptr && slot->owner != nullptr)
                slot->owner->TakeMoveWithCanvas(*this, walk, waiting);
        }
        m_Elements.worldToCanvas = transform->GetWorldToLocalMatrix();
        return;
    }
    for (CanvasElementSlot* slot : slots)
    {
        if (slot != nullptr && slot->owner != nullptr)
        {
            slot->owner->MarkMovedWithCanvas(walk);
            // The walk that follows reaches each renderer through its game
            // object and component list, one miss after another; asked for
            // here, side by side, they are mostly in the cache by then.
            __builtin_prefetch(slot->owner);
            slot->owner->GetGameObjectLink().Prefetch();
        }
    }
    for (CanvasElementSlot* slot : slots)
    {
        if (slot != nullptr && slot->owner != nullptr)
            if (const GameObject* gameObject = slot->owner->GetGameObjectLink().AddressIfResolved())
                gameObject->PrefetchComponentList();
    }
    m_Elements.worldToCanvas = transform->GetWorldToLocalMatrix();
}

void Canvas::OnCanvasHierarchyChanged()
{
    if (IsActiveAndEnabled())
        UpdateParentCanvas();
}

void Canvas::SendToHierarchy(const MessageIdentifier& message)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    MessageData data;
    transform->SendMessageToHierarchy(message, data);
}

void Canvas::RemoveFromNested(Canvas& nested)
{
    const auto found = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &nested);
    if (found != m_NestedCanvases.end())
        m_NestedCanvases.erase(found);
}

bool Canvas::IsNested(const Canvas& nested) const
{
    return std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &nested) != m_NestedCanvases.end();
}

Transform* Canvas::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

void Canvas::RebuildElements()
{
    std::vector<Component*> collected;
    if (GameObject* gameObject = GetGameObjectPtr())
        CollectComponentsInChildren(*gameObject, true, CanvasRenderer::kClassID, collected);
    m_Elements.Clear();
    for (Canvas* nested : m_NestedCanvases)
        nested->m_OrderInParent = -1.0F;

    std::vector<CanvasRenderer*> masks;
    float nextOrder = 0.0F;
    for (Component* component : collected)
    {
        CanvasRenderer& renderer = *static_cast<CanvasRenderer*>(component);
        Transform* transform = renderer.GetGameObject().GetTransform();
        while (!masks.empty() && masks.back() != &renderer)
        {
            Transform* maskTransform = masks.back()->GetGameObject().GetTransform();
            if (transform != nullptr && maskTransform != nullptr && transform->IsChildOf(*maskTransform))
                break;
            masks.back()->AttachToCanvas(*this, kCanvasElementUnmask);
            masks.pop_back();
        }
        if (renderer.IsMask())
            masks.push_back(&renderer);
        renderer.AttachToCanvas(*this, renderer.IsMask() ? kCanvasElementMask : kCanvasElementRegular);
        Canvas* own = renderer.GetCanvas();
        if (own == nullptr || own == this)
            continue;
        Canvas* nested = own;
        while (nested != nullptr && nested->m_ParentCanvas != this)
            nested = nested->m_ParentCanvas;
        // Only canvases of the nested list stand in this canvas's elements;
        // one that overrides sorting draws as a root.
        if (nested != nullptr && nested->m_OrderInParent == -1.0F && IsNested(*nested))
        {
            AddNestedPlaceholder(*nested);
            nested->m_OrderInParent = nextOrder;
            nextOrder += 1.0F;
        }
    }
    while (!masks.empty())
    {
        masks.back()->AttachToCanvas(*this, kCanvasElementUnmask);
        masks.pop_back();
    }
    SortNestedCanvases();

    Canvas* start = this;
    while (!start->m_OverrideSorting && start->m_ParentCanvas != nullptr)
        start = start->m_ParentCanvas;
    int counter = 0;
    start->AssignElementDepths(counter);
    m_Elements.dirty = true;
    m_Elements.rebuild = false;
}

void Canvas::AddNestedPlaceholder(Canvas& nested)
{
    CanvasElement& element = m_Elements.AddPlaceholder();
    element.isNestedCanvas = true;
    Transform* transform = nested.GetTransformPtr();
    if (transform == nullptr)
        return;
    MultiplyAffineMatrices(m_Elements.worldToCanvas, transform->GetLocalToWorldMatrix(), element.toCanvas);
    Rectf rect(0, 0, 0, 0);
    if (transform->GetClassID() == RectTransform::kClassID)
        rect = static_cast<RectTransform*>(transform)->GetRect();
    element.localMin = Vector3f(rect.x, rect.y, 0.0F);
    element.localMax = Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0F);
    element.canvasRect = CanvasElementRectInCanvas(element.localMin, element.localMax, element.toCanvas);
}

void Canvas::SortNestedCanvases()
{
    const bool byLayer = GetRenderMode() != kRenderModeScreenSpaceOverlay;
    // The order test treats -1 (not placed) as never first, which is no
    // strict weak order among several unplaced canvases; an insertion sort
    // stays within the list for any test.
    auto comesFirst = [byLayer](const Canvas* a, const Canvas* b) {
        if (byLayer && a->m_CachedSortingLayerValue != b->m_CachedSortingLayerValue)
            return a->m_CachedSortingLayerValue < b->m_CachedSortingLayerValue;
        if (a->m_SortingOrder != b->m_SortingOrder)
            return a->m_SortingOrder < b->m_SortingOrder;
        if (a->m_OrderInParent == -1.0F)
            return false;
        return a->m_OrderInParent < b->m_OrderInParent || b->m_OrderInParent == -1.0F;
    };
    for (size_t i = 1; i < m_NestedCanvases.size(); ++i)
    {
        Canvas* moving = m_NestedCanvases[i];
        size_t j = i;
        while (j > 0 && comesFirst(moving, m_NestedCanvases[j - 1]))
        {
            m_NestedCanvases[j] = m_NestedCanvases[j - 1];
            --j;
        }
        m_NestedCanvases[j] = moving;
    }
}

void Canvas::AssignElementDepths(int& counter)
{
    const DynamicArray<CanvasElementSlot*>& slots = m_Elements.GetSlots();
    size_t nextNested = 0;
    int32_t position = 0;
    for (CanvasElementSlot* slot : slots)
    {
        if (slot == nullptr)
        {
            ++position;
            continue;
        }
        while (position < slot->elementIndex && nextNested < m_NestedCanvases.size())
        {
            m_NestedCanvases[nextNested++]->AssignElementDepths(counter);
            ++position;
        }
        slot->depth = counter++;
        ++position;
    }
    while (nextNested < m_NestedCanvases.size())
        m_NestedCanvases[nextNested++]->AssignElementDepths(counter);
}

float Canvas::GetInheritedAlpha() const
{
    const Transform* stop = m_ParentCanvas != nullptr ? m_ParentCanvas->GetTransformPtr() : nullptr;
    bool ended = false;
    float alpha = CombineCanvasGroupAlpha(GetTransformPtr(), stop, &ended);
    if (!ended && m_ParentCanvas != nullptr)
        alpha *= m_ParentCanvas->GetInheritedAlpha();
    return alpha;
}

bool Canvas::UpdateBatches()
{
    const float alpha = GetInheritedAlpha();
    if (m_Elements.rebuild)
        RebuildElements();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->ApplyDirtyRenderers(*this);
    if (m_Elements.dirty)
    {
        // A NaN alpha from data counts as 0.
        const bool visible = alpha > 0.0F;
        const DynamicArray<CanvasElement>& elements = m_Elements.GetElements();
        // The build's error goes to the log handlers, whose script code may
        // destroy this canvas or change its elements again.
        m_Elements.dirty = false;
        const ObjectLifeCheck life(*this);
        CanvasBatchBuilder::Build(elements.Empty() ? nullptr : elements.Data(), visible ? elements.Size() : 0,
                                  m_BatchedMeshes, visible ? alpha : 0.0F);
        if (!life.IsAlive())
            return false;
        MarkBoundsDirtyUpwards();
    }
    return CanvasBatchBuilder::CountBatches(m_BatchedMeshes) > 0;
}

void Canvas::MarkBoundsDirtyUpwards()
{
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_BoundsDirty = true;
}

void Canvas::ReleaseBatches()
{
    CanvasBatchBuilder::ReleaseMeshes(m_BatchedMeshes);
    MarkBoundsDirtyUpwards();
}

AABB Canvas::GetCombinedBounds()
{
    if (m_BoundsDirty)
    {
        m_CombinedBounds.Init();
        for (const auto& entry : m_BatchedMeshes)
        {
            if (entry.second.mesh == nullptr)
                continue;
            const AABB& bounds = entry.second.mesh->GetBounds();
            m_CombinedBounds = MinMaxBox::Merge(m_CombinedBounds, MinMaxBox(bounds));
        }
        for (Canvas* nested : m_NestedCanvases)
        {
            const MinMaxBox box(nested->GetCombinedBounds());
            if (!nested->m_CombinedBounds.IsEmpty())
                m_CombinedBounds = MinMaxBox::Merge(m_CombinedBounds, box);
        }
        m_BoundsDirty = false;
    }
    if (m_CombinedBounds.IsEmpty())
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return AABB(m_CombinedBounds.GetCenter(), m_CombinedBounds.GetExtent());
}

Matrix4x4f Canvas::GetOverlayProjection() const
{
    float x = 0.0F;
    float y = 0.0F;
    float width = 0.0F;
    float height = 0.0F;
    if (const CameraRegistry* registry = GetCameraRegistryPtr())
        registry->GetWindowRect(x, y, width, height);
    Matrix4x4f projection;
    projection.MakeOrthographic(0.0F, width, 0.0F, height, -1000.0F, 1000.0F);
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? projection * transform->GetLocalToWorldMatrix() : projection;
}

void Canvas::TakeNestedCanvases(ObjectSnapshot<Canvas>& taken) const
{
    for (Canvas* nested : m_NestedCanvases)
        taken.Add(*nested);
}

Canvas* Canvas::StillNested(const ObjectSnapshot<Canvas>& taken, size_t index) const
{
    Canvas* nested = taken.LiveAt(index);
    return nested != nullptr && IsNested(*nested) ? nested : nullptr;
}

void Canvas::DrawOverlay()
{
    // Updating and drawing may log, and the log handlers run script code
    // that may destroy this canvas or any nested one at once.
    const ObjectLifeCheck life(*this);
    const bool hasBatches = UpdateBatches();
    if (!life.IsAlive() || (!hasBatches && m_NestedCanvases.empty()))
        return;
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    device->SetLinearToSRGBWrite(ProjectColorSpace() == kCanvasLinearColorSpace);
    if (!hasBatches)
    {
        ObjectSnapshot<Canvas> nestedCanvases;
        TakeNestedCanvases(nestedCanvases);
        for (size_t i = 0; i < nestedCanvases.Size() && life.IsAlive(); ++i)
        {
            if (Canvas* nested = StillNested(nestedCanvases, i))
                nested->DrawOverlay();
        }
    }
    else
        DrawOverlayBatches(life);
    device->SetLinearToSRGBWrite(false);
}

void Canvas::DrawOverlayBatches(const ObjectLifeCheck& life)
{
    GfxDevice& device = *GetActiveGfxDevice();
    // Placeholders stand for the nested canvases in the order the batches
    // were built for; one destroyed meanwhile leaves its place empty.
    ObjectSnapshot<Canvas> nestedCanvases;
    TakeNestedCanvases(nestedCanvases);
    size_t nextNested = 0;
    for (auto& entry : m_BatchedMeshes)
    {
        CanvasBatchedMesh& batched = entry.second;
        for (size_t k = 0; k < batched.GetBatchCount(); ++k)
        {
            if (batched.isPlaceholder[k] != 0 && nextNested < nestedCanvases.Size())
            {
                if (Canvas* nested = StillNested(nestedCanvases, nextNested++))
                {
                    nested->DrawOverlay();
                    if (!life.IsAlive())
                        return;
                }
                continue;
            }
            Material* material = PPtr<Material>(batched.materialIds[k]).Get();
            if (material == nullptr || batched.mesh == nullptr)
                continue;
            device.SetProjectionMatrix(GetOverlayProjection());
            device.SetViewMatrix(Matrix4x4f::Identity());
            device.SetWorldMatrix(Matrix4x4f::Identity());
            Shader* shader = material->GetShader();
            const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
            const int passes = material->GetPassCount();
            for (int pass = 0; pass < passes; ++pass)
            {
                // A pass that asks for options the quality level leaves off
                // is not drawn on its own, as in the render loops.
                if (!IsPassAllowedAtQuality(RequiredOptionsOfPass(*material, pass)))
                    continue;
                const ChannelAssigns* channels = material->SetPass(pass, subShader);
                if (channels == nullptr)
                    continue;
                if (const RendererPropertyBlock* block = batched.textureBlocks[k].get())
                    ApplyDevicePropertyBlock(device, *block);
                DrawMeshSubset(*channels, *batched.mesh, static_cast<int>(k));
            }
        }
    }
}

const Canvas& Canvas::GetSortingCanvas() const
{
    const Canvas* canvas = this;
    while (!canvas->m_OverrideSorting && canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

void Canvas::SubmitToCameras(Camera* camera, uint16_t& counter)
{
    if (camera != nullptr && !camera->IsActiveAndEnabled())
        return;
    // Submissions for every camera go to the culling scene's list.
    if (camera == nullptr && GetCullingScenePtr() == nullptr)
        return;
    // Updating may log, and the log handlers run script code that may
    // destroy this canvas, a nested one or the camera at once.
    const ObjectLifeCheck life(*this);
    std::optional<ObjectLifeCheck> cameraLife;
    if (camera != nullptr)
        cameraLife.emplace(*camera);
    const auto alive = [&]() { return life.IsAlive() && (!cameraLife || cameraLife->IsAlive()); };
    const bool hasBatches = UpdateBatches();
    if (!alive())
        return;
    if (!hasBatches)
    {
        ObjectSnapshot<Canvas> nestedCanvases;
        TakeNestedCanvases(nestedCanvases);
        for (size_t i = 0; i < nestedCanvases.Size(); ++i)
        {
            if (!alive())
                return;
            if (Canvas* nested = StillNested(nestedCanvases, i))
                nested->SubmitToCameras(camera, counter);
        }
        return;
    }
    SubmitBatches(camera, counter, alive);
}

void Canvas::SubmitBatches(Camera* camera, uint16_t& counter, const std::function<bool()>& alive)
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    // A copy: a nested canvas's submission may end this transform.
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    const int layer = GetGameObject().GetLayer();
    const AABB bounds = GetRootCanvas().GetCombinedBounds();
    const Canvas& sorting = GetSortingCanvas();
    const uint32_t sortingKey = (static_cast<uint32_t>(static_cast<uint16_t>(sorting.m_SortingOrder)) << 16) |
                                (static_cast<uint32_t>(GetSortingLayerValueFromUniqueId(sorting.m_SortingLayerID)) & 0xFFFFu);
    ObjectSnapshot<Canvas> nestedCanvases;
    TakeNestedCanvases(nestedCanvases);
    size_t nextNested = 0;
    for (auto& entry : m_BatchedMeshes)
    {
        CanvasBatchedMesh& batched = entry.second;
        for (size_t k = 0; k < batched.GetBatchCount(); ++k)
        {
            if (batched.isPlaceholder[k] != 0 && nextNested < nestedCanvases.Size())
            {
                if (Canvas* nested = StillNested(nestedCanvases, nextNested++))
                {
                    nested->SubmitToCameras(camera, counter);
                    if (!alive())
                        return;
                }
                continue;
            }
            ++counter;
            MeshIntermediateRendererWithDistanceSortingOrder* renderer =
                MeshIntermediateRendererWithDistanceSortingOrder::Create(
                    localToWorld, batched.mesh, bounds, PPtr<Material>(batched.materialIds[k]), layer, false, false,
                    static_cast<int>(k), static_cast<int16_t>(counter), camera);
            if (renderer == nullptr)
                continue;
            if (const RendererPropertyBlock* block = batched.textureBlocks[k].get())
                renderer->SetPropertyBlock(*block);
            renderer->SetSortingKey(sortingKey);
        }
    }
}

namespace
{
Material* MakeDefaultCanvasMaterial(const char* shaderName, const char* materialName)
{
    ScriptMapper* mapper = ScriptMapper::Get();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateWithShader(shader, kCanvasOwnObjectHideFlags);
    if (material != nullptr)
        material->SetName(materialName);
    return material;
}

// Held by id: made again should something have destroyed them.
PPtr<Material> s_DefaultMaterial;
PPtr<Material> s_DefaultTextMaterial;

// The materials are gone with the engine: a later engine run of the process
// must neither find nor report them under ids that other objects may have by
// then.
void ForgetDefaultCanvasMaterials()
{
    s_DefaultMaterial = PPtr<Material>();
    s_DefaultTextMaterial = PPtr<Material>();
}
RegisterStartupShutdown s_RegisterDefaultMaterialsReset(nullptr, &ForgetDefaultCanvasMaterials);
} // namespace

Material* GetDefaultCanvasMaterial()
{
    if (s_DefaultMaterial.Get() == nullptr)
        s_DefaultMaterial = PPtr<Material>(MakeDefaultCanvasMaterial("UI/Default", "Default UI Material"));
    return s_DefaultMaterial.Get();
}

Material* GetDefaultCanvasTextMaterial()
{
    if (s_DefaultTextMaterial.Get() == nullptr)
        s_DefaultTextMaterial = PPtr<Material>(MakeDefaultCanvasMaterial("UI/Default Font", "Default Text Material"));
    return s_DefaultTextMaterial.Get();
}
