/*
 * Connects the script Camera class to the engine's cameras. Members pass their arguments, and the
 * receiver where there is one, to a call slot named by its full script signature, and hand back
 * the answer. No camera state is kept here, so reading a property twice makes two engine calls.
 * Object results arrive as untyped pointers and are cast and wrapped in a Ref.
 * RegisterCameraClasses then publishes the same members to scripts by name.
 */
#include "ScriptAPI/Camera.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
// The template signature of a slot has to agree with the signature in its string: the receiver
// comes first for instance members, and nothing checks the two against each other at compile time.
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetNearClipPlane("OrvelEngine.Camera::get_nearClipPlane()");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetFarClipPlane("OrvelEngine.Camera::get_farClipPlane()");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetOrthographicSize("OrvelEngine.Camera::get_orthographicSize()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, float)> s_SetOrthographicSize("OrvelEngine.Camera::set_orthographicSize(System.Single)");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetDepth("OrvelEngine.Camera::get_depth()");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetAspect("OrvelEngine.Camera::get_aspect()");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetPixelWidth("OrvelEngine.Camera::get_pixelWidth()");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetPixelHeight("OrvelEngine.Camera::get_pixelHeight()");
// The point goes in by address while the converted point comes back as the return value, unlike
// the pixel rectangle below, which is filled in through a pointer.
SCRIPT_CALL_SLOT ScriptCall<Vector3(System::Object*, Vector3*)> s_WorldToScreenPoint(
    "OrvelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(OrvelEngine.Camera,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<Vector3(System::Object*, Vector3*)> s_ScreenToWorldPoint(
    "OrvelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(OrvelEngine.Camera,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<Vector3(System::Object*, Vector3*)> s_ScreenToViewportPoint(
    "OrvelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(OrvelEngine.Camera,OrvelEngine.Vector3&)");
// A static property, so the slot takes no receiver.
SCRIPT_CALL_SLOT ScriptCall<System::Object*()> s_GetMain("OrvelEngine.Camera::get_main()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetCullingMask("OrvelEngine.Camera::get_cullingMask()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetEventMask("OrvelEngine.Camera::get_eventMask()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetClearFlags("OrvelEngine.Camera::get_clearFlags()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetTargetTexture("OrvelEngine.Camera::get_targetTexture()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Rect*)> s_GetPixelRect("OrvelEngine.Camera::INTERNAL_get_pixelRect(OrvelEngine.Camera,OrvelEngine.Rect&)");
SCRIPT_CALL_SLOT ScriptCall<Ray(System::Object*, Vector3*)> s_ScreenPointToRay(
    "OrvelEngine.Camera::INTERNAL_CALL_ScreenPointToRay(OrvelEngine.Camera,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_GetAllCamerasCount("OrvelEngine.Camera::get_allCamerasCount()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Array*)> s_GetAllCameras("OrvelEngine.Camera::GetAllCameras(OrvelEngine.Camera[])");
} // namespace

float Camera::get_nearClipPlane() { return s_GetNearClipPlane(this); }
float Camera::get_farClipPlane() { return s_GetFarClipPlane(this); }
// With an orthographic size of 5 and an aspect of 2, the view is 10 world units high and 20 wide.
float Camera::get_orthographicSize() { return s_GetOrthographicSize(this); }
void Camera::set_orthographicSize(float size) { s_SetOrthographicSize(this, size); }
float Camera::get_depth() { return s_GetDepth(this); }
float Camera::get_aspect() { return s_GetAspect(this); }
float Camera::get_pixelWidth() { return s_GetPixelWidth(this); }
float Camera::get_pixelHeight() { return s_GetPixelHeight(this); }
// The parameter is a by-value copy, so taking its address gives the engine a temporary that lives
// until the call returns; the caller's vector cannot be changed through it.
Vector3 Camera::WorldToScreenPoint(Vector3 position) { return s_WorldToScreenPoint(this, &position); }
Vector3 Camera::ScreenToWorldPoint(Vector3 position) { return s_ScreenToWorldPoint(this, &position); }
// For a camera rectangle starting at x = 100 and 400 pixels wide, a point at x = 300 becomes 0.5.
Vector3 Camera::ScreenToViewportPoint(Vector3 position) { return s_ScreenToViewportPoint(this, &position); }
// The static_cast is unchecked and relies on the slot answering a Camera or null. Callers have to
// test the result, since there may be no main camera.
Ref<Camera> Camera::get_main() { return Ref<Camera>(static_cast<Camera*>(s_GetMain())); }
// Layers 0 and 5 give 1 + 32 = 33. Layer 31 is the sign bit, so a mask that includes it is
// negative; test single bits rather than comparing with zero.
int32_t Camera::get_cullingMask() { return s_GetCullingMask(this); }
int32_t Camera::get_eventMask() { return s_GetEventMask(this); }
int32_t Camera::get_clearFlags() { return s_GetClearFlags(this); }

Ref<RenderTexture> Camera::get_targetTexture()
{
    return Ref<RenderTexture>(static_cast<RenderTexture*>(s_GetTargetTexture(this)));
}

// The slot returns void and writes through a Rect pointer, so CallValueGetter turns that into a
// plain return value.
Rect Camera::get_pixelRect() { return CallValueGetter(s_GetPixelRect, static_cast<System::Object*>(this)); }

Ray Camera::ScreenPointToRay(Vector3 position)
{
    return s_ScreenPointToRay(this, &position);
}

int32_t Camera::get_allCamerasCount() { return s_GetAllCamerasCount(); }

// Size the array from get_allCamerasCount first. In a longer array only the returned count of
// entries belongs to this call, so loop to that count and not to the array's length.
int32_t Camera::GetAllCameras(Ref<Durnex::Array<Ref<Camera>>> cameras)
{
    // The cast goes through System::Object, the base that the typed array and System::Array are
    // both converted by here. The engine receives the caller's own array and fills it in place.
    return s_GetAllCameras(static_cast<System::Array*>(static_cast<System::Object*>(cameras.Get())));
}

void RegisterCameraClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // Each string is the name scripts see, so renaming a C++ method must leave its string alone.
    // Build comes last, after the parent and the methods have been added.
    ClassBuilder<Camera>(image, "OrvelEngine", "Camera")
        .Parent<Behaviour>()
        .Method<&Camera::get_nearClipPlane>("get_nearClipPlane")
        .Method<&Camera::get_farClipPlane>("get_farClipPlane")
        .Method<&Camera::get_orthographicSize>("get_orthographicSize")
        .Method<&Camera::set_orthographicSize>("set_orthographicSize")
        .Method<&Camera::get_depth>("get_depth")
        .Method<&Camera::get_aspect>("get_aspect")
        .Method<&Camera::get_pixelWidth>("get_pixelWidth")
        .Method<&Camera::get_pixelHeight>("get_pixelHeight")
        .Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint")
        .Method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint")
        .Method<&Camera::ScreenToViewportPoint>("ScreenToViewportPoint")
        .Method<&Camera::get_main>("get_main")
        .Method<&Camera::get_cullingMask>("get_cullingMask")
        .Method<&Camera::get_eventMask>("get_eventMask")
        .Method<&Camera::get_clearFlags>("get_clearFlags")
        .Method<&Camera::get_targetTexture>("get_targetTexture")
        .Method<&Camera::get_pixelRect>("get_pixelRect")
        .Method<&Camera::ScreenPointToRay>("ScreenPointToRay")
        .Method<&Camera::get_allCamerasCount>("get_allCamerasCount")
        .Method<&Camera::GetAllCameras>("GetAllCameras")
        .Build();
}
} // namespace OrvelEngine
