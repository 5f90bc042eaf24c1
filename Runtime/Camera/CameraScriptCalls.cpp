/*
 * Gives script code its view of native cameras. RegisterCameraScriptCalls ties script names to the
 * functions above it. The per-camera functions turn the script object into a native camera through
 * Self and then ask that camera. The static ones ask FindMainCamera or the camera registry, and
 * native objects go back through GetOrCreateScriptObject. No state is kept here between calls;
 * filling the camera array is the delicate part, since script code may run in the middle of it.
 */
#include "Runtime/Camera/CameraScriptCalls.h"
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// Script values cross by address in the engine's own layout.
static_assert(sizeof(Vector3f) == 12, "script Vector3 is three floats");
// Two 12-byte vectors with no padding. The check covers the total size only, so a reordering of
// the fields would still compile.
static_assert(sizeof(Ray) == 24, "script Ray is origin and direction");
static_assert(sizeof(Rectf) == 16, "script Rect is x, y, width, height");

// The result is dereferenced without a null test, so callers rely on the conversion raising an
// exception instead of returning null.
Camera& Self(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<Camera>(self);
}

float Camera_get_nearClipPlane(ScriptingObjectPtr self) { return Self(self).GetNear(); }
float Camera_get_farClipPlane(ScriptingObjectPtr self) { return Self(self).GetFar(); }
float Camera_get_orthographicSize(ScriptingObjectPtr self) { return Self(self).GetOrthographicSize(); }
void Camera_set_orthographicSize(ScriptingObjectPtr self, float size) { Self(self).SetOrthographicSize(size); }
float Camera_get_depth(ScriptingObjectPtr self) { return Self(self).GetDepth(); }
float Camera_get_aspect(ScriptingObjectPtr self) { return Self(self).GetAspect(); }
// The mask crosses as a signed int with its bits unchanged: with all 32 bits set, scripts read -1.
int32_t Camera_get_cullingMask(ScriptingObjectPtr self) { return static_cast<int32_t>(Self(self).GetCullingMask()); }
int32_t Camera_get_eventMask(ScriptingObjectPtr self) { return static_cast<int32_t>(Self(self).GetEventMask()); }
int32_t Camera_get_clearFlags(ScriptingObjectPtr self) { return static_cast<int32_t>(Self(self).GetClearFlags()); }

void Camera_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* rect)
{
    *rect = Self(self).GetPixelRect(true);
}
// Width and height pass the same flag as the rectangle call above, so the three answers agree for
// an unchanged camera.
float Camera_get_pixelWidth(ScriptingObjectPtr self) { return Self(self).GetPixelRect(true).width; }
float Camera_get_pixelHeight(ScriptingObjectPtr self) { return Self(self).GetPixelRect(true).height; }

// Dereferenced as the camera's own render does: loaded when it is not yet,
// and none when the reference names an object of another class.
ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    return GetOrCreateScriptObject(Self(self).GetTargetTexture());
}

// The point arrives by address and the result goes back by value, both in the 12-byte layout
// asserted above.
Vector3f Camera_INTERNAL_CALL_WorldToScreenPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return Self(self).WorldToScreenPoint(*point);
}
Vector3f Camera_INTERNAL_CALL_ScreenToWorldPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return Self(self).ScreenToWorldPoint(*point);
}
Vector3f Camera_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return Self(self).ScreenToViewportPoint(*point);
}
// The depth of the point plays no part: the ray starts on the near plane.
Ray Camera_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* point)
{
    return Self(self).ScreenPointToRay(point->x, point->y);
}

ScriptingObjectPtr Camera_get_main()
{
    Behaviour* camera = FindMainCamera();
    // Having no main camera is an ordinary answer: scripts get null, not an exception.
    return camera != nullptr ? GetOrCreateScriptObject(camera) : nullptr;
}

int32_t Camera_get_allCamerasCount()
{
    const CameraRegistry* registry = GetCameraRegistryPtr();
    // Counts listed ids, not live cameras. A destroyed camera still listed is included, matching
    // the null slot StoreCameras leaves for it.
    return registry != nullptr ? registry->CountCameras() : 0;
}

// Stores the cameras of one list from `start` on (a camera that is gone
// leaves a null at its place), then nulls up to the end; answers the index
// after the list.
typedef std::vector<InstanceID, LabelledAllocator<InstanceID, kMemTempAlloc>> CameraIDList;

// Does no bounds check: the caller must ensure that start plus the list's size fits in length.
int32_t StoreCameras(ScriptingArrayPtr array, int32_t length, int32_t start, const CameraIDList& cameras)
{
    int32_t index = start;
    for (InstanceID id : cameras)
    {
        // Looked up one at a time, just before use, because script code run for an earlier entry
        // may have destroyed this camera.
        Object* camera = ObjectFromInstanceId(id);
        SetScriptArrayRef(array, index++, camera != nullptr ? GetOrCreateScriptObject(camera) : nullptr);
    }
    // With length 5, two on-screen cameras and one off-screen, the first call fills 0-1, nulls 2-4
    // and returns 2; the second fills 2 and nulls 3-4.
    for (int32_t rest = index; rest < length; ++rest)
        SetScriptArrayRef(array, rest, nullptr);
    return index;
}

int32_t Camera_GetAllCameras(ScriptingArrayPtr array)
{
    if (array == nullptr)
        ThrowNullReferenceException("(null)");
    const int32_t count = Camera_get_allCamerasCount();
    const int32_t length = ScriptArrayLength(array);
    // Checked before the first store, so an array that is too short keeps its contents.
    if (length < count)
        ThrowArgumentException("%s", kCameraArrayTooSmallMessage);
    // Zero also stands for a registry that does not exist, so GetCameraRegistry() below is reached
    // only when there is one.
    if (count == 0)
    {
        // An empty list from index 0 simply nulls the whole array.
        StoreCameras(array, length, 0, {});
        return 0;
    }
    // Copies (on the thread's temporary stack): making a script object may
    // run script code that changes the lists.
    const std::vector<InstanceID>& onScreenList = GetCameraRegistry().GetOnScreenCameras();
    const std::vector<InstanceID>& offScreenList = GetCameraRegistry().GetOffScreenCameras();
    const CameraIDList onScreen(onScreenList.begin(), onScreenList.end());
    // Both lists are copied before the first store. Copied later, this one could have grown past
    // the length checked above.
    const CameraIDList offScreen(offScreenList.begin(), offScreenList.end());
    const int32_t afterOnScreen = StoreCameras(array, length, 0, onScreen);
    StoreCameras(array, length, afterOnScreen, offScreen);
    // The count taken at the start, null slots included: three ids with one camera destroyed still
    // give 3.
    return count;
}

// Function is deduced from the address passed, so one template takes every signature in the table
// and hands it on with its type intact.
template<class Function>
void Bind(const char* name, Function* function)
{
    RegisterInternalCall(name, function);
}
} // namespace

// Each string is paired with its function by hand and the compiler cannot check the match, so
// renaming a call or changing its parameters means updating the script declaration too.
void RegisterCameraScriptCalls()
{
    Bind("OrvelEngine.Camera::get_nearClipPlane", &Camera_get_nearClipPlane);
    Bind("OrvelEngine.Camera::get_farClipPlane", &Camera_get_farClipPlane);
    Bind("OrvelEngine.Camera::get_orthographicSize", &Camera_get_orthographicSize);
    Bind("OrvelEngine.Camera::set_orthographicSize", &Camera_set_orthographicSize);
    Bind("OrvelEngine.Camera::get_depth", &Camera_get_depth);
    Bind("OrvelEngine.Camera::get_aspect", &Camera_get_aspect);
    Bind("OrvelEngine.Camera::get_cullingMask", &Camera_get_cullingMask);
    Bind("OrvelEngine.Camera::get_eventMask", &Camera_get_eventMask);
    Bind("OrvelEngine.Camera::get_clearFlags", &Camera_get_clearFlags);
    Bind("OrvelEngine.Camera::INTERNAL_get_pixelRect", &Camera_INTERNAL_get_pixelRect);
    Bind("OrvelEngine.Camera::get_pixelWidth", &Camera_get_pixelWidth);
    Bind("OrvelEngine.Camera::get_pixelHeight", &Camera_get_pixelHeight);
    Bind("OrvelEngine.Camera::get_targetTexture", &Camera_get_targetTexture);
    Bind("OrvelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &Camera_INTERNAL_CALL_WorldToScreenPoint);
    Bind("OrvelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &Camera_INTERNAL_CALL_ScreenToWorldPoint);
    Bind("OrvelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", &Camera_INTERNAL_CALL_ScreenToViewportPoint);
    Bind("OrvelEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &Camera_INTERNAL_CALL_ScreenPointToRay);
    Bind("OrvelEngine.Camera::get_main", &Camera_get_main);
    Bind("OrvelEngine.Camera::get_allCamerasCount", &Camera_get_allCamerasCount);
    Bind("OrvelEngine.Camera::GetAllCameras", &Camera_GetAllCameras);
}
