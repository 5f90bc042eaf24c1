#include "Runtime/UI/Canvas.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/GameObjectQueries.h"
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/UI/CanvasManager.h"

namespace
{
const float kCanvasMinimumScale = 0.0001F;
const float kCanvasLoadedMinimumScale = 0.001F;
const FieldMetaFlags kCanvasCameraFlags = 2048;
const FieldMetaFlags kCanvasSortingFlags = 1;

// The nearest canvas on `transform`'s game object or above it that is active
// and enabled.
Canvas* FindEnabledCanvasFrom(Transform* transform)
{
    while (transform != nullptr)
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        if (gameObject == nullptr)
            return nullptr;
        Canvas* found = static_cast<Canvas*>(FindComponentInParents(*gameObject, Canvas::kClassID));
        if (found == nullptr)
            return nullptr;
        if (found->IsActiveAndEnabled())
            return found;
        Transform* foundTransform = found->GetGameObject().GetTransform();
        transform = foundTransform != nullptr ? foundTransform->GetParent() : nullptr;
    }
    return nullptr;
}
} // namespace

Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_RenderMode(kRenderModeWorldSpace),
      m_PlaneDistance(100.0F),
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
      m_ElementsDirty(false),
      m_ElementsRebuild(false),
      m_CachedSortingLayerValue(0)
{
}

// A canvas destroyed while still listed leaves the lists, and its nested
// canvases stand on their own until their hierarchy is looked at again.
Canvas::~Canvas()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveRootCanvas(*this);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveFromNested(*this);
    for (Canvas* nested : m_NestedCanvases)
    {
        nested->m_ParentCanvas = nullptr;
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->AddRootCanvas(*nested);
    }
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
    Super::AwakeAfterLoad(mode);
    SetElementRebuild();
    if ((mode & (kAwakeLoadedFromFile | kAwakeInstantiated | kAwakeActivated)) != 0)
        m_CachedSortingLayerValue = static_cast<int16_t>(GetSortingLayerValueFromUniqueId(m_SortingLayerID));
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN counts as too small.
    if (!(m_ScaleFactor >= kCanvasLoadedMinimumScale))
        m_ScaleFactor = kCanvasLoadedMinimumScale;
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
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddRootCanvas(*this);
    SendToHierarchy(kOnCanvasHierarchyChanged);
    SetElementRebuild();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetElementRebuild();
}

void Canvas::LeaveUpdateLists()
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
    SendToHierarchy(kOnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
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
    // the floor value.
    if (std::isnan(scaleFactor))
        return;
    Canvas& root = GetRootCanvas();
    scaleFactor = std::max(scaleFactor, kCanvasMinimumScale);
    if (scaleFactor == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = scaleFactor;
    root.FitToScreen(true);
    root.SendToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float pixelsPerUnit)
{
    if (std::isnan(pixelsPerUnit))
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
    if (m_ParentCanvas == nullptr && screenSpace && transform != nullptr &&
        transform->GetClassID() == RectTransform::kClassID &&
        (registry != nullptr || GetRenderMode() == kRenderModeScreenSpaceCamera))
    {
        RectTransform& rect = *static_cast<RectTransform*>(transform);
        rect.SetAnchorMin(Vector2f(0, 0));
        rect.SetAnchorMax(Vector2f(0, 0));
        rect.SetPivot(Vector2f(0.5F, 0.5F));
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
            rect.SetSizeDelta(size);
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
        }
        if (mask != 0)
            rect.SendTransformChanged(mask);
    }
    for (Canvas* nested : m_NestedCanvases)
        nested->FitToScreen(true);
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

void Canvas::OnTransformChanged(int mask)
{
    if (!IsActiveAndEnabled())
        return;
    if ((mask & kParentChanged) != 0)
        UpdateParentCanvas();
    if ((mask & kSiblingOrderChanged) != 0 && m_ParentCanvas != nullptr)
        m_ParentCanvas->SetElementRebuild();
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
