/*
 * Turns the mouse position and primary button into messages on the game objects under the pointer.
 * DoSendMouseEvents walks the cameras in order and works out one hit per channel: 0 for GUI
 * elements, 1 for 3D physics and 2 for 2D physics. SendMouseMessages then compares each channel's
 * hit with the one pressed and the one last seen, and picks the messages to send. The pressed and
 * last hits are static and carry over between passes, while the current hits are emptied at the
 * start of each pass.
 */
#include "ScriptAPI/SendMouseEvents.h"
#include <cmath>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/GUILayer.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Physics2D.h"
#include "ScriptAPI/WrapperSupport.h"

namespace OrvelEngine
{
Ref<Durnex::Array<MouseHitRecord>> SendMouseEvents::m_LastHit;
Ref<Durnex::Array<MouseHitRecord>> SendMouseEvents::m_MouseDownHit;
Ref<Durnex::Array<MouseHitRecord>> SendMouseEvents::m_CurrentHit;
Ref<Durnex::Array<RaycastHit2D>> SendMouseEvents::m_Hit2D;
Ref<Durnex::Array<Ref<Camera>>> SendMouseEvents::m_Cameras;
Ref<Durnex::Array<Ref<System::String>>> SendMouseEvents::m_MessageNames;

namespace
{
// The values index both kMessageNames and m_MessageNames, so a new message needs its name at the
// same position, and kMessageCount has to stay last because it sizes both.
enum Message
{
    kPress,
    kDrag,
    kClick,
    kRelease,
    kEnter,
    kOver,
    kExit,
    kMessageCount,
};

const char* const kMessageNames[kMessageCount] = {MouseMessages::kPress,   MouseMessages::kDrag,  MouseMessages::kClick,
                                                  MouseMessages::kRelease, MouseMessages::kEnter, MouseMessages::kOver,
                                                  MouseMessages::kExit};

// Every layer but layer 2, the one ray casts ignore.
constexpr int32_t kRaycastableLayers = -5;
constexpr int32_t kPrimaryButton = 0;
constexpr int32_t kClearSkybox = 1;
constexpr int32_t kClearSolidColor = 2;

void Send(const MouseHitRecord& hit, Message message)
{
    hit.SendMessage((*SendMouseEvents::m_MessageNames)[message]);
}

// A camera that clears the colour (skybox or solid colour) hides whatever
// earlier cameras found; one that clears only depth, or nothing, shows it.
bool HidesEarlierCameras(int32_t clearFlags)
{
    return clearFlags == kClearSkybox || clearFlags == kClearSolidColor;
}

// The object to tell about a hit collider: its live rigid body's, else its own.
template<class Hit>
Ref<GameObject> HitObject(const Hit& hit)
{
    auto body = hit.get_hitRigidbody();
    if (Object::op_Implicit(body))
        return body->get_ownerGameObject();
    return hit.get_hitCollider()->get_ownerGameObject();
}
} // namespace

// The camera counts too: one object seen first through camera A and then through camera B is two
// different hits, and gets exit followed by enter.
bool MouseHitRecord::SameHit(MouseHitRecord a, MouseHitRecord b)
{
    return Object::op_Equality(a.target, b.target) && Object::op_Equality(a.camera, b.camera);
}

bool MouseHitRecord::op_Implicit(MouseHitRecord hit)
{
    return Object::op_Implicit(hit.target) && Object::op_Implicit(hit.camera);
}

// Uses target without testing it, so callers check the record first. An object with no handler for
// the message is not an error.
void MouseHitRecord::SendMessage(Ref<System::String> name) const
{
    target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

void SendMouseEvents::cctor()
{
    m_LastHit = Durnex::Array<MouseHitRecord>::New(kChannelCount);
    m_MouseDownHit = Durnex::Array<MouseHitRecord>::New(kChannelCount);
    m_CurrentHit = Durnex::Array<MouseHitRecord>::New(kChannelCount);
    // One slot is enough: the 2D query is only asked for a single hit.
    m_Hit2D = Durnex::Array<RaycastHit2D>::New(1);
    m_Cameras = nullptr;
    m_MessageNames = Durnex::Array<Ref<System::String>>::New(kMessageCount);
    for (int32_t i = 0; i < kMessageCount; ++i)
        (*m_MessageNames)[i] = Durnex::NewString(kMessageNames[i]);
}

void SendMouseEvents::DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras)
{
    EnsureClassInitialized<SendMouseEvents>();
    const Vector3 mouse = Input::get_mousePosition();
    const int32_t cameraCount = Camera::get_allCamerasCount();
    // The array is kept while the number of cameras stays the same, so a steady scene allocates
    // nothing here. Only the first count entries are read below.
    if (m_Cameras.Get() == nullptr || m_Cameras->get_Length() != cameraCount)
        m_Cameras = Durnex::Array<Ref<Camera>>::New(cameraCount);
    const int32_t count = Camera::GetAllCameras(m_Cameras);
    Durnex::Array<MouseHitRecord>& current = *m_CurrentHit;
    for (int32_t channel = 0; channel < kChannelCount; ++channel)
        current[channel] = MouseHitRecord{};

    // When the mouse is already used, the hits stay empty but are still processed below: the last
    // object gets its exit, a held press still drags, and letting go sends release without click.
    if (mouseUsed == 0)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<Camera> camera = (*m_Cameras)[i];
            if (!OrvelEngine::Object::op_Implicit(camera))
                continue;
            if (skipRTCameras != 0 && camera->get_targetTexture().Get() != nullptr)
                continue;
            if (!camera->get_pixelRect().ContainsPoint(mouse))
                continue;

            // A GUI layer answers for channel 0 on every camera that has one.
            Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
            if (OrvelEngine::Object::op_Implicit(layer))
            {
                Ref<GUIElement> element = layer->HitTest(mouse);
                // A miss writes an empty record, so a later camera's layer drops an element found
                // through an earlier one, whatever its clear flags.
                current[0] = OrvelEngine::Object::op_Implicit(element) ? MouseHitRecord{element->get_ownerGameObject(), camera} : MouseHitRecord{};
            }

            const int32_t eventMask = camera->get_eventMask();
            // Leaves before the clear flags are looked at, so a camera with no event layers never
            // hides physics hits of earlier cameras.
            if (eventMask == 0)
                continue;
            const Ray ray = camera->ScreenPointToRay(mouse);
            const float dz = ray.get_rayDirection().z;
            // The clip range is measured along z, so it is divided by the ray's z part to get a
            // length along the ray: with planes at 1 and 101 and dz 0.5, the distance is 200. The
            // absolute value covers rays toward negative z; a dz near zero would blow up the
            // division, hence infinity.
            const float distance = Mathf::NearlyEqual(0.0F, dz) ? Mathf::Infinity
                                                                 : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);
            const int32_t layerMask = camera->get_cullingMask() & eventMask & kRaycastableLayers;
            // Asked only on a miss, and at most once per camera.
            int32_t clearFlags = -1;
            auto hides = [&] {
                if (clearFlags < 0)
                    clearFlags = camera->get_clearFlags();
                return HidesEarlierCameras(clearFlags);
            };

            // The 3D cast reaches one unit beyond the clip planes.
            RaycastHit hit{};
            // A hit replaces the one from earlier cameras. After a miss the earlier hit survives
            // only if this camera leaves the colour alone: a crate found by the first camera stays
            // when the second clears just depth, and is dropped when it clears to a skybox.
            if (Physics::Raycast(ray, hit, distance + 1.0F, layerMask))
                current[1] = MouseHitRecord{HitObject(hit), camera};
            else if (hides())
                current[1] = MouseHitRecord{};

            if (Physics2D::GetRayIntersectionNonAlloc(ray, m_Hit2D, distance, layerMask) == 1)
                current[2] = MouseHitRecord{HitObject((*m_Hit2D)[0]), camera};
            else if (hides())
                current[2] = MouseHitRecord{};
        }
    }
    for (int32_t channel = 0; channel < kChannelCount; ++channel)
        SendMouseMessages(channel, current[channel]);
}

// Handles the button first, then hovering. On a plain press and release over one object, the
// messages are press, then drag on each held pass after the first, then click and release.
void SendMouseEvents::SendMouseMessages(int32_t channel, MouseHitRecord hit)
{
    EnsureClassInitialized<SendMouseEvents>();
    const bool down = Input::GetMouseButtonDown(kPrimaryButton);
    const bool held = Input::GetMouseButton(kPrimaryButton);
    MouseHitRecord& pressed = (*m_MouseDownHit)[channel];
    if (down)
    {
        if (hit)
        {
            pressed = hit;
            Send(pressed, kPress);
        }
    }
    else if (held)
    {
        // Drag goes to the object that took the press, even after the pointer has left it.
        if (pressed)
            Send(pressed, kDrag);
    }
    else if (pressed)
    {
        // Click needs the pointer to be back on the pressed object through the same camera;
        // release is sent either way. The slot is then emptied, so later passes with the button up
        // send neither again.
        if (MouseHitRecord::SameHit(hit, pressed))
            Send(pressed, kClick);
        Send(pressed, kRelease);
        pressed = MouseHitRecord{};
    }

    MouseHitRecord& last = (*m_LastHit)[channel];
    // Two empty hits also count as the same, which is why the hit is tested again before over is
    // sent.
    if (MouseHitRecord::SameHit(hit, last))
    {
        if (hit)
            Send(hit, kOver);
    }
    else
    {
        // The old object hears exit before the new one hears enter, and the new one gets over in
        // the same pass.
        if (last)
            Send(last, kExit);
        if (hit)
        {
            Send(hit, kEnter);
            Send(hit, kOver);
        }
    }
    (*m_LastHit)[channel] = hit;
}

void RegisterSendMouseEventsClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<MouseHitRecord>(image, "OrvelEngine", "MouseHitRecord")
        .Field("target", &MouseHitRecord::target)
        .Field("camera", &MouseHitRecord::camera)
        .Method<&MouseHitRecord::SameHit>("SameHit")
        .Method<&MouseHitRecord::op_Implicit>("op_Implicit")
        .Method<&MouseHitRecord::SendMessage>("SendMessage")
        .Build();
    ClassBuilder<SendMouseEvents>(image, "OrvelEngine", "SendMouseEvents")
        .Sealed()
        .StaticField("m_LastHit", &SendMouseEvents::m_LastHit, {.flags = kFieldPrivate})
        .StaticField("m_MouseDownHit", &SendMouseEvents::m_MouseDownHit, {.flags = kFieldPrivate})
        .StaticField("m_CurrentHit", &SendMouseEvents::m_CurrentHit, {.flags = kFieldPrivate})
        .StaticField("m_Hit2D", &SendMouseEvents::m_Hit2D, {.flags = kFieldPrivate})
        .StaticField("m_Cameras", &SendMouseEvents::m_Cameras, {.flags = kFieldPrivate})
        .StaticField("m_MessageNames", &SendMouseEvents::m_MessageNames, {.flags = kFieldPrivate})
        .StaticConstructor<&SendMouseEvents::cctor>()
        .Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents")
        .Method<&SendMouseEvents::SendMouseMessages>("SendMouseMessages")
        .Build();
}
} // namespace OrvelEngine
