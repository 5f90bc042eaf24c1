#include "Runtime/Text/GUILayer.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Text/GUIElement.h"

namespace
{
// Layer 2 is drawn but never hit.
constexpr uint32_t kNotHitLayers = 1u << 2;
constexpr size_t kMaxPendingElementChanges = 4096;

struct GUIElementChange
{
    bool add;
    InstanceID element;
};

struct GUIElementRegistry
{
    std::set<InstanceID> elements;
    std::vector<GUIElementChange> pending;
};

GUIElementRegistry* s_Registry = nullptr;

// The live element of a registered id that sits on a game object, else null.
GUIElement* LiveElement(InstanceID id)
{
    Object* object = ObjectFromInstanceId(id);
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), GUIElement::kClassID))
        return nullptr;
    auto* element = static_cast<GUIElement*>(object);
    return element->GetGameObjectPtr() != nullptr ? element : nullptr;
}

// The element still alive under an id met before, else null: never loads.
GUIElement* StillLiveElement(InstanceID id)
{
    Object* object = FindLiveObject(id);
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), GUIElement::kClassID))
        return nullptr;
    auto* element = static_cast<GUIElement*>(object);
    return element->GetGameObjectPtr() != nullptr ? element : nullptr;
}

// The depth that orders drawing and hits. A z that is not a number counts
// as the lowest depth: the sort needs an order without gaps, and such an
// element must not cover the ones met after it in the hit test.
float LocalZ(const GUIElement& element)
{
    const Transform* transform = element.GetGameObject().GetTransform();
    const float z = transform != nullptr ? transform->GetLocalPosition().z : 0.0F;
    return std::isnan(z) ? -std::numeric_limits<float>::infinity() : z;
}

bool RendersLayerOf(uint32_t cullingMask, const GUIElement& element)
{
    return (cullingMask & (1u << element.GetGameObject().GetLayer())) != 0;
}

} // namespace

void GUILayer::RegisterClass()
{
    RegisterObjectClass<GUILayer>(&ProduceObject<GUILayer>, false);
}

void GUILayer::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

void GUILayer::InitializeClass()
{
    if (s_Registry == nullptr)
        s_Registry = new GUIElementRegistry();
    SetCameraGUILayerRenderer(&RenderForCamera);
}

void GUILayer::CleanupClass()
{
    SetCameraGUILayerRenderer(nullptr);
    delete s_Registry;
    s_Registry = nullptr;
}

void GUILayer::RenderForCamera(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    auto* layer = static_cast<GUILayer*>(gameObject->FindComponent(GUILayer::kClassID));
    if (layer != nullptr && layer->GetEnabled())
        layer->Render();
}

void GUILayer::QueueElementChange(bool add, InstanceID element)
{
    if (s_Registry == nullptr)
        return;
    // Without a camera that renders a layer nothing would ever apply them:
    // a long queue is applied (in order, so to the same registry) at once.
    if (s_Registry->pending.size() >= kMaxPendingElementChanges)
        ApplyPendingChanges();
    s_Registry->pending.push_back({add, element});
}

void GUILayer::ApplyPendingChanges()
{
    if (s_Registry == nullptr)
        return;
    for (const GUIElementChange& change : s_Registry->pending)
    {
        if (change.add)
            s_Registry->elements.insert(change.element);
        else
            s_Registry->elements.erase(change.element);
    }
    s_Registry->pending.clear();
}

size_t GUILayer::GetElementCount()
{
    return s_Registry != nullptr ? s_Registry->elements.size() : 0;
}

size_t GUILayer::GetPendingChangeCount()
{
    return s_Registry != nullptr ? s_Registry->pending.size() : 0;
}

Camera* GUILayer::GetCamera() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Camera*>(gameObject->FindComponent(Camera::kClassID)) : nullptr;
}

std::vector<GUIElement*> GUILayer::ElementsToDraw()
{
    ApplyPendingChanges();
    std::vector<GUIElement*> drawn;
    Camera* camera = GetCamera();
    if (s_Registry == nullptr || s_Registry->elements.empty() || camera == nullptr)
        return drawn;
    drawn.reserve(s_Registry->elements.size());
    for (InstanceID id : s_Registry->elements)
    {
        // Leaving elements were taken out above: every id names a live
        // element, looked up all the same.
        if (GUIElement* element = LiveElement(id))
            drawn.push_back(element);
    }
    std::sort(drawn.begin(), drawn.end(), [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });
    const uint32_t mask = camera->GetCullingMask();
    drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [mask](const GUIElement* e) { return !RendersLayerOf(mask, *e); }),
                drawn.end());
    return drawn;
}

void GUILayer::Render()
{
    Camera* camera = GetCamera();
    if (camera == nullptr)
        return;
    const Rectf cameraRect = camera->GetPixelRect(true);
    const InstanceID selfId = GetInstanceID();
    const InstanceID cameraId = camera->GetInstanceID();
    const std::vector<GUIElement*> elements = ElementsToDraw();
    std::vector<InstanceID> ids;
    ids.reserve(elements.size());
    for (const GUIElement* element : elements)
        ids.push_back(element->GetInstanceID());
    // Drawing a text may rebuild its font's texture, whose script event may
    // destroy the elements still to come, the camera or this layer.
    const uint64_t withdrawals = CountObjectWithdrawals();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        GUIElement* element = elements[i];
        if (CountObjectWithdrawals() != withdrawals)
        {
            if (FindLiveObject(selfId) != this || FindLiveObject(cameraId) != camera)
                return;
            element = StillLiveElement(ids[i]);
            if (element == nullptr)
                continue;
        }
        element->DrawElement(cameraRect);
    }
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = GetCamera();
    CameraRegistry* registry = GetCameraRegistryPtr();
    if (camera == nullptr || registry == nullptr || s_Registry == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, 0.0F));
    if (!(viewport.x >= 0.0F && viewport.x < 1.0F && viewport.y >= 0.0F && viewport.y < 1.0F))
        return nullptr;
    const Rectf cameraRect = camera->GetPixelRect(true);
    const Rectf& window = registry->GetWindowRect();
    const Vector2f point(window.width * viewport.x, window.height * viewport.y);
    const uint32_t mask = camera->GetCullingMask() & ~kNotHitLayers;
    // Measuring a text may rebuild its font's texture, whose script event may
    // destroy any element (or change the registry): the ids are taken first,
    // and the elements hit are looked up again once objects went.
    const std::vector<InstanceID> ids(s_Registry->elements.begin(), s_Registry->elements.end());
    const uint64_t withdrawals = CountObjectWithdrawals();
    std::vector<std::pair<InstanceID, float>> hits;
    for (InstanceID id : ids)
    {
        GUIElement* element = LiveElement(id);
        if (element == nullptr || !RendersLayerOf(mask, *element))
            continue;
        const bool contains = element->ContainsPoint(point, cameraRect);
        if (CountObjectWithdrawals() != withdrawals && StillLiveElement(id) != element)
            continue;
        if (contains)
            hits.push_back({id, LocalZ(*element)});
    }
    GUIElement* best = nullptr;
    float bestZ = 0.0F;
    for (const auto& [id, z] : hits)
    {
        // Among equal z the first met, the lowest id, stays.
        if (best != nullptr && z <= bestZ)
            continue;
        if (GUIElement* element = StillLiveElement(id))
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}
