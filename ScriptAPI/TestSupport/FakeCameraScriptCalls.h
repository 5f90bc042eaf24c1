#pragma once
// Stand-in for the camera script calls that the mouse-event emulation
// makes, answered from a table of camera settings that the test fills, over
// real engine Camera components: the mouse-event tests dictate each camera's
// pixel rectangle and rays directly instead of through a projection. The
// cameras are listed in the order the test adds them. Also a stand-in for
// the GUI layer hit test (not built yet) that answers the element a test put
// under a layer. Install after the engine starts; the registrations replace
// the real camera calls until the process registers them again.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Rect.h"

struct FakeCameraSettings
{
    OrvelEngine::Rect pixelRect{0, 0, 640, 480};
    float nearClip = 0.5F;
    float farClip = 100.0F;
    int32_t cullingMask = -1;
    int32_t eventMask = -1;
    int32_t clearFlags = 1;
    // A live engine object (a render texture) or 0.
    InstanceID targetTexture = 0;
    // Every ray leaves the camera's position shifted by the pixel's offset
    // from the rectangle's centre, times this, in x and y.
    float unitsPerPixel = 0.01F;
    OrvelEngine::Vector3 direction{0, 0, 1};
};

class FakeCameraScriptCalls
{
public:
    FakeCameraScriptCalls()
    {
        s_Current = this;
        Register("OrvelEngine.Camera::get_nearClipPlane", &NearClip);
        Register("OrvelEngine.Camera::get_farClipPlane", &FarClip);
        Register("OrvelEngine.Camera::get_cullingMask", &CullingMask);
        Register("OrvelEngine.Camera::get_eventMask", &EventMask);
        Register("OrvelEngine.Camera::get_clearFlags", &ClearFlags);
        Register("OrvelEngine.Camera::get_targetTexture", &TargetTexture);
        Register("OrvelEngine.Camera::INTERNAL_get_pixelRect", &PixelRect);
        Register("OrvelEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &ScreenPointToRay);
        Register("OrvelEngine.Camera::get_allCamerasCount", &AllCamerasCount);
        Register("OrvelEngine.Camera::GetAllCameras", &GetAllCameras);
        Register("OrvelEngine.GUILayer::INTERNAL_CALL_HitTest", &HitTest);
    }
    ~FakeCameraScriptCalls() { s_Current = nullptr; }
    FakeCameraScriptCalls(const FakeCameraScriptCalls&) = delete;
    FakeCameraScriptCalls& operator=(const FakeCameraScriptCalls&) = delete;

    // Lists an engine camera (after the ones listed before) with its settings.
    FakeCameraSettings& Add(InstanceID camera, const FakeCameraSettings& settings = {})
    {
        m_Order.push_back(camera);
        return m_Settings[camera] = settings;
    }
    FakeCameraSettings& Settings(InstanceID camera) { return m_Settings.at(camera); }
    // The camera stays listed, but its calls raise the null-reference
    // exception, as for a camera the engine no longer knows.
    void ForgetSettings(InstanceID camera) { m_Settings.erase(camera); }
    // The GUI layer's hit test answers this element (0: nothing) anywhere.
    void SetGUIHit(InstanceID layer, InstanceID element) { m_GUIHits[layer] = element; }

private:
    template<class F>
    static void Register(const char* name, F function)
    {
        RegisterInternalCall(name, reinterpret_cast<const void*>(function));
    }

    static ::Object* Native(ScriptingObjectPtr self, ClassID classId)
    {
        ::Object* native = ScriptObjectToNative<::Object>(self);
        if (native == nullptr || !IsClassDerivedFrom(native->GetClassID(), classId))
            ThrowNullReferenceForObject(self);
        return native;
    }
    static FakeCameraSettings& Of(ScriptingObjectPtr self)
    {
        static const ClassID s_Camera = ClassNameToId("Camera");
        ::Object* camera = Native(self, s_Camera);
        auto found = s_Current->m_Settings.find(camera->GetInstanceID());
        if (found == s_Current->m_Settings.end())
            ThrowNullReferenceForObject(self);
        return found->second;
    }
    // The listed cameras whose engine objects are still there (a reused
    // list: a frame of the stand-in allocates nothing once it has grown).
    static const std::vector<::Object*>& Live()
    {
        std::vector<::Object*>& cameras = s_Current->m_Live;
        cameras.clear();
        for (InstanceID id : s_Current->m_Order)
            if (::Object* camera = ObjectFromInstanceId(id))
                cameras.push_back(camera);
        return cameras;
    }

    static float NearClip(ScriptingObjectPtr self) { return Of(self).nearClip; }
    static float FarClip(ScriptingObjectPtr self) { return Of(self).farClip; }
    static int32_t CullingMask(ScriptingObjectPtr self) { return Of(self).cullingMask; }
    static int32_t EventMask(ScriptingObjectPtr self) { return Of(self).eventMask; }
    static int32_t ClearFlags(ScriptingObjectPtr self) { return Of(self).clearFlags; }
    static ScriptingObjectPtr TargetTexture(ScriptingObjectPtr self)
    {
        return GetOrCreateScriptObject(ObjectFromInstanceId(Of(self).targetTexture));
    }
    static void PixelRect(ScriptingObjectPtr self, OrvelEngine::Rect* rect) { *rect = Of(self).pixelRect; }
    static OrvelEngine::Ray ScreenPointToRay(ScriptingObjectPtr self, OrvelEngine::Vector3* point)
    {
        const FakeCameraSettings& settings = Of(self);
        auto* camera = static_cast<Component*>(ScriptObjectToNative<::Object>(self));
        const Vector3f position = camera->GetGameObject().GetTransform()->GetPosition();
        const OrvelEngine::Rect& rect = settings.pixelRect;
        OrvelEngine::Ray ray;
        ray.m_Origin = OrvelEngine::Vector3{position.x + (point->x - rect.x - rect.width * 0.5F) * settings.unitsPerPixel,
                                            position.y + (point->y - rect.y - rect.height * 0.5F) * settings.unitsPerPixel,
                                            position.z};
        ray.m_Direction = OrvelEngine::Vector3::UnitDirectionOf(settings.direction);
        return ray;
    }
    static int32_t AllCamerasCount() { return static_cast<int32_t>(Live().size()); }
    static int32_t GetAllCameras(ScriptingArrayPtr array)
    {
        if (array == nullptr)
            ThrowNullReferenceException("(null)");
        const std::vector<::Object*>& cameras = Live();
        if (ScriptArrayLength(array) < static_cast<int32_t>(cameras.size()))
            ThrowArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                                   "Camera.allCamerasCount to get the needed size.");
        for (int32_t i = 0; i < ScriptArrayLength(array); ++i)
            SetScriptArrayRef(array, i, i < static_cast<int32_t>(cameras.size()) ? GetOrCreateScriptObject(cameras[i]) : nullptr);
        return static_cast<int32_t>(cameras.size());
    }
    static ScriptingObjectPtr HitTest(ScriptingObjectPtr layer, OrvelEngine::Vector3*)
    {
        static const ClassID s_GUILayer = ClassNameToId("GUILayer");
        ::Object* native = Native(layer, s_GUILayer);
        auto found = s_Current->m_GUIHits.find(native->GetInstanceID());
        if (found == s_Current->m_GUIHits.end())
            return nullptr;
        return GetOrCreateScriptObject(ObjectFromInstanceId(found->second));
    }

    static inline FakeCameraScriptCalls* s_Current = nullptr;
    std::vector<InstanceID> m_Order;
    std::unordered_map<InstanceID, FakeCameraSettings> m_Settings;
    std::unordered_map<InstanceID, InstanceID> m_GUIHits;
    std::vector<::Object*> m_Live;
};
