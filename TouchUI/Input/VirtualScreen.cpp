/*
 * Carries pointer input from a mesh surface to controls seen by another camera. When the UI
 * manager's ray hits the surface, GetPointerTarget turns the hit's texture coordinate into a pixel
 * of that camera and casts a second ray from there to find the control. Listed controls then call
 * back through HearInput, and OnControlInput rewrites the record into the inner camera's space
 * before the control reads on. RegisterControls builds the list from controlRoot, and OnDestroy
 * takes the callbacks off again. With sleepWhenIdle set, coroutines switch the camera's object
 * off, and use of a control cancels that.
 */
#include "TouchUI/Input/VirtualScreen.h"
#include <cmath>
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/ControlBase.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Input/InputScriptCalls.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Lists/IUIListObject.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Panels/UIPanelBase.h"

using namespace OrvelEngine;

namespace
{
// A pointer to an engine object can be non-null after the object was destroyed, so a null test
// alone is not enough; the engine's own conversion gives the answer.
bool Live(const Object* object)
{
    return object != nullptr && Object::op_Implicit(Ref<Object>(const_cast<Object*>(object)));
}

float Length(Vector3 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

void VirtualScreen::ctor()
{
    // All bits set, so the mask leaves out no layer until it is narrowed.
    layers = -1;
    rayLength = std::numeric_limits<float>::infinity();
    autoRegister = true;
    DurnexBehaviour::ctor();
}

void VirtualScreen::Finalize()
{
    // Swapping with an empty vector gives the memory back, which clear() would not have to do.
    std::vector<IUIObject*>().swap(controls);
}

GameObject* VirtualScreen::get_gameObject()
{
    return get_ownerGameObject().Get();
}

Transform* VirtualScreen::get_transform()
{
    return Component::get_transform().Get();
}

std::string VirtualScreen::get_name()
{
    return Durnex::StringToUtf8(Object::get_name());
}

bool VirtualScreen::CameraLive()
{
    return Live(screenCamera.Get());
}

GameObject* VirtualScreen::CameraObject()
{
    return CameraLive() ? screenCamera->get_ownerGameObject().Get() : nullptr;
}

// --- Lifecycle ----------------------------------------------------------------------

void VirtualScreen::Awake()
{
    Ref<MeshCollider> mesh = get_ownerGameObject()->GetComponent<MeshCollider>();
    surfaceCollider = Live(mesh.Get()) ? mesh.Get() : nullptr;
    if (surfaceCollider != nullptr)
        surfaceCollider->set_isTrigger(true);
    else
        KitScriptApi::LogError(std::string(KitLiterals::kVirtualScreenNoColliderBefore) + get_name() + KitLiterals::kVirtualScreenNoColliderAfter);
    if (!CameraLive())
        screenCamera = Camera::get_main();
    if (autoRegister)
        RegisterControls();
}

void VirtualScreen::OnDestroy()
{
    // A control's input callback on a destroyed screen would raise at
    // every record before the control acts.
    for (IUIObject* control : controls)
        if (Live(dynamic_cast<Object*>(control)))
            Listen(control, false);
    controls.clear();
}

Durnex::Enumerator VirtualScreen::Start()
{
    // The camera stays on to the end of the first frame, so it can draw once before it is switched
    // off.
    co_yield Durnex::New<WaitForEndOfFrame>();
    if (sleepWhenIdle && CameraLive())
        CameraObject()->SetActive(false);
}

Durnex::Enumerator VirtualScreen::Wake()
{
    if (!CameraLive() || CameraObject()->get_activeSelf())
        co_return;
    CameraObject()->SetActive(true);
    // Waking is temporary: the camera goes off again after sleepDelay unless CancelSleep comes
    // first.
    StartSleep();
}

Durnex::Enumerator VirtualScreen::ScheduleSleep()
{
    sleepPending = true;
    if (sleepDelay != 0.0F)
        co_yield Durnex::New<WaitForSeconds>(sleepDelay);
    else
        co_yield nullptr;
    co_yield Durnex::New<WaitForEndOfFrame>();
    // Both conditions are tested again because time has passed since the start: the sleep may have
    // been cancelled or the camera destroyed during the waits.
    if (sleepPending && CameraLive())
        CameraObject()->SetActive(false);
}

void VirtualScreen::StartSleep()
{
    Durnex::Enumerator routine = ScheduleSleep();
    StartCoroutine(Ref<System::Object>(routine.Object()));
}

void VirtualScreen::CancelSleep()
{
    sleepPending = false;
    // This stops whatever coroutine runs on this component, including a Start still waiting for
    // its frame to end, which does not look at sleepPending. A new coroutine added to this class
    // would be stopped here too.
    StopAllCoroutines();
}

void VirtualScreen::DisableSleep()
{
    if (!CameraLive())
        return;
    get_ownerGameObject()->SetActive(true);
    CameraObject()->SetActive(true);
    CancelSleep();
    sleepWhenIdle = false;
}

// --- Controls -----------------------------------------------------------------------

void VirtualScreen::HearInput(void* self, POINTER_INFO& ptr)
{
    static_cast<VirtualScreen*>(self)->OnControlInput(ptr);
}

namespace
{
// The controls invoke their input callbacks on the record they handle, so
// the surface's callback rewrites what the control goes on to read.
template<class Control>
void ListenTo(Control& control, InputDelegate::Entry heard, bool listen)
{
    if (listen)
    {
        control.AddInputDelegate(heard);
        control.SetPointerRelay(heard);
    }
    else
    {
        control.RemoveInputDelegate(heard);
        control.RemovePointerRelay(heard);
    }
}
} // namespace

// Each branch needs the concrete type because the listening methods are called on it, not on
// IUIObject. A control type outside these branches is not listened to, so a new one needs its own
// branch.
void VirtualScreen::Listen(IUIObject* control, bool listen)
{
    // Removal passes an entry rebuilt from the same object and function, so no handle has to be
    // stored from the time it was added.
    const InputDelegate::Entry heard{this, &VirtualScreen::HearInput};
    if (auto* mesh = dynamic_cast<ControlBase*>(control))
        ListenTo(*mesh, heard, listen);
    else if (auto* sprite = dynamic_cast<SpriteControlBase*>(control))
        ListenTo(*sprite, heard, listen);
    else if (auto* panel = dynamic_cast<UIPanelBase*>(control))
    {
        if (listen)
            panel->AddInputDelegate(heard);
        else
            panel->RemoveInputDelegate(heard);
    }
    else if (auto* list = dynamic_cast<ScrollList*>(control))
    {
        if (listen)
            list->AddInputDelegate(heard);
        else
            list->RemoveInputDelegate(heard);
    }
}

// Starts over each time: the old controls are unhooked first so that none is left calling back,
// and those added by AddControl from outside controlRoot drop out of the list.
void VirtualScreen::RegisterControls()
{
    for (IUIObject* control : controls)
        Listen(control, false);
    controls.clear();
    if (!Live(controlRoot.Get()))
        return;
    Ref<Durnex::Array<Ref<Component>>> found =
        controlRoot->GetComponentsInSelfAndChildren(Durnex::TypeOf<Component>(), true);
    if (found.Get() == nullptr)
        return;
    for (int32_t i = 0; i < found->Length(); ++i)
    {
        Component* component = (*found)[i].Get();
        IUIObject* control = dynamic_cast<IUIObject*>(component);
        // A list entry reaches the interface along two paths.
        if (control == nullptr)
            control = dynamic_cast<IUIListObject*>(component);
        // The screen may lie under controlRoot itself; listing it would make it listen to its own
        // input.
        if (control == nullptr || control == this)
            continue;
        controls.push_back(control);
        Listen(control, true);
    }
}

void VirtualScreen::AddControl(IUIObject* control)
{
    if (control == nullptr)
        return;
    controls.push_back(control);
    Listen(control, true);
}

void VirtualScreen::RemoveControl(IUIObject* control)
{
    for (auto it = controls.begin(); it != controls.end(); ++it)
        if (*it == control)
        {
            controls.erase(it);
            // The erase has made the iterator invalid, so the loop must end here. Only the first
            // matching entry is removed.
            break;
        }
    if (control != nullptr)
        Listen(control, false);
}

void VirtualScreen::set_controlRoot(GameObject* root)
{
    controlRoot = Ref<GameObject>(root);
    if (autoRegister)
        RegisterControls();
}

// --- Pointers -----------------------------------------------------------------------

Vector3 VirtualScreen::ScreenPointOf(const RaycastHit& hit)
{
    // Texture coordinates run over the camera's picture: (0.25, 0.5) on an 800 by 600 camera gives
    // the point (200, 300, 0).
    const Vector2 uv = hit.get_hitTextureCoord();
    if (!CameraLive())
        return Vector3{};
    return Vector3{uv.x * screenCamera->get_pixelWidth(), uv.y * screenCamera->get_pixelHeight(), 0.0F};
}

IUIObject* VirtualScreen::GetPointerTarget(POINTER_INFO& ptr)
{
    if (!CameraLive())
        return nullptr;
    const Vector3 point = ScreenPointOf(ptr.hit);
    GameObject* eye = CameraObject();
    // Remembers whether this call switched the camera on, so that a screen already awake is not
    // put to sleep by a mere test below.
    const bool woken = !eye->get_activeSelf();
    if (woken)
        eye->SetActive(true);
    IUIObject* found = nullptr;
    RaycastHit hit{};
    if (OrvelEngine::Physics::Raycast(screenCamera->ScreenPointToRay(point), hit, rayLength, layers))
        found = KitInput::ControlOnCollider(hit.m_Collider.Get());
    if (found != nullptr && sleepWhenIdle && found->get_isUsable())
    {
        // Someone uses the screen: it stays on.
        CancelSleep();
        return found;
    }
    if (woken)
        eye->SetActive(false);
    // A null here makes UIManager::RayTest treat the surface as a non-UI hit. A control that is
    // not usable is still returned, but does not keep the screen awake.
    return found;
}

void VirtualScreen::OnControlInput(POINTER_INFO& ptr)
{
    // Each event first calls off a pending sleep; the switch at the end starts a new one for
    // events that mean the pointer has gone.
    CancelSleep();
    if (!CameraLive())
        return;
    ptr.pointerPos = ScreenPointOf(ptr.hit);
    Vector3 previous = ptr.pointerPos;
    bool hadPrevious = false;
    // A surface collider the game destroyed gives no previous point.
    if (Live(surfaceCollider) && Length(ptr.lastRay.m_Direction) > 0.0F)
    {
        RaycastHit before{};
        // Casts last poll's outer ray against the surface alone, which gives the earlier point on
        // the same picture. It has to happen before ptr.lastRay is overwritten below.
        if (Collider::Internal_Raycast(Ref<Collider>(surfaceCollider), ptr.lastRay, before, ptr.rayLength))
        {
            previous = ScreenPointOf(before);
            hadPrevious = true;
        }
    }
    // The scroll amount in z stays.
    ptr.delta.x = hadPrevious ? ptr.pointerPos.x - previous.x : 0.0F;
    // Movement is in the inner camera's pixels: from x 200 to 212 gives 12. A pointer that has
    // just come onto the surface has no earlier point and gets 0, not a jump.
    ptr.delta.y = hadPrevious ? ptr.pointerPos.y - previous.y : 0.0F;
    ptr.ray = screenCamera->ScreenPointToRay(ptr.pointerPos);
    ptr.lastRay = screenCamera->ScreenPointToRay(previous);
    ptr.camera = screenCamera.Get();
    ptr.rayLength = rayLength;
    ptr.hitLayers = layers;
    RaycastHit inner{};
    OrvelEngine::Physics::Raycast(ptr.ray, inner, rayLength, layers);
    // Replaces the hit on the surface with the one in the inner scene. Done any earlier,
    // ScreenPointOf would read the wrong texture coordinate.
    ptr.hit = inner;
    if (!sleepWhenIdle)
        return;
    switch (ptr.eventKind)
    {
    case InputEvent::LeftTarget:
    case InputEvent::ReleasedOutside: StartSleep(); break;
    case InputEvent::Tap:
    {
        // A tap that ends off the control lets the screen sleep.
        Collider* own = nullptr;
        if (ptr.target != nullptr && ptr.target->get_gameObject() != nullptr)
            own = ptr.target->get_gameObject()->GetComponent<Collider>().Get();
        RaycastHit onIt{};
        // ptr.ray is already the inner ray here, so it can be tested against the control's own
        // collider. A control without a collider counts as missed.
        if (own == nullptr || !Collider::Internal_Raycast(Ref<Collider>(own), ptr.ray, onIt, rayLength))
            StartSleep();
        break;
    }
    default: break;
    }
}

// --- Containers ------------------------------------------------------------------------

bool VirtualScreen::AcceptContainer(IControlContainer* candidate)
{
    Transform* target = nullptr;
    if (auto* control = dynamic_cast<IUIObject*>(candidate))
        target = control->get_transform();
    else if (auto* component = dynamic_cast<Component*>(candidate))
        target = component->get_transform().Get();
    Transform* current = get_transform()->get_parentTransform().Get();
    if (current == nullptr || target == nullptr)
        return false;
    // Climbs from the screen's parent towards the candidate and gives up at any other container on
    // the way, so the nearest one wins. With the screen in a panel inside a list, both containers,
    // the list is refused at the panel and the panel is accepted.
    while (current != target)
    {
        Ref<Component> other = current->get_ownerGameObject()->GetComponent(KitScriptApi::s_ContainerInterface.Get());
        if (other.Get() != nullptr)
            return false;
        current = current->get_parentTransform().Get();
        if (current == nullptr)
            return false;
    }
    // Reached only on acceptance; a refused candidate leaves the present container in place.
    container = candidate;
    return true;
}
