#pragma once
#include <map>
#include <memory>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Camera;
class CameraCullOutput;

// Raised to scripts whose array cannot hold every camera.
extern const char* const kCameraArrayTooSmallMessage;

// Something the render loops draw when they reach its render-queue position
// (projectors, the halo manager).
class Renderable
{
public:
    // The cull output is the one the camera is drawing (null outside a cull).
    virtual void DrawAtQueue(int queue, Camera& camera, const CameraCullOutput* cullOutput) = 0;

protected:
    ~Renderable() = default;
};

// The rendering step's bookkeeping: which cameras exist and in which order
// they render (off-screen ones first, each list by ascending depth), which
// is current, the window the on-screen cameras share, the renderables by
// queue and the scripts that want "OnRenderObject". Lists hold instance ids:
// a destroyed camera is skipped. While the cameras render, additions and
// removals are queued and applied after each pass.
class CameraRegistry
{
public:
    CameraRegistry();
    ~CameraRegistry();
    CameraRegistry(const CameraRegistry&) = delete;
    CameraRegistry& operator=(const CameraRegistry&) = delete;

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    void ApplyPendingChanges();

    // The two passes of a frame.
    void RenderTargetTextureCameras();
    void RenderScreenCameras();

    Camera* GetCurrentCamera() const;
    InstanceID GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera);

    // The window rectangle (the shell's drawing surface); on-screen cameras
    // with an implicit aspect follow it.
    void SetWindowRect(const Rectf& rect);
    void SetWindowRect(float x, float y, float width, float height) { SetWindowRect(Rectf(x, y, width, height)); }
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    void GetWindowRect(float& x, float& y, float& width, float& height) const
    {
        x = m_WindowRect.x;
        y = m_WindowRect.y;
        width = m_WindowRect.width;
        height = m_WindowRect.height;
    }
    // The rounded pixel rectangle of the camera being rendered.
    const GfxIntRect& GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const GfxIntRect& viewport) { m_CurrentViewport = viewport; }

    void AddRenderable(Renderable* renderable, int queue);
    void RemoveRenderable(Renderable* renderable);
    const std::multimap<int, Renderable*>& GetRenderables() const { return m_Renderables; }

    // Scripts implementing "OnRenderObject" join with their list node.
    void AddRenderObjectListener(BehaviourListNode& node) { m_RenderObjectListeners.PushBack(node); }
    // Calls "OnRenderObject" of every listener once; listeners added during
    // the calls wait for the next round.
    void InvokeOnRenderObject();

    // The on-screen cameras then the off-screen ones; destroyed ones are left out.
    std::vector<Camera*> GetAllCameras() const;
    // Fills `array` with GetAllCameras and nulls in the slots left; false
    // (nothing written) when it is shorter than the camera count.
    bool FillCameraArray(Camera** array, int length) const;
    int CountCameras() const { return static_cast<int>(m_OnScreen.size() + m_OffScreen.size()); }
    const std::vector<InstanceID>& GetOnScreenCameras() const { return m_OnScreen; }
    const std::vector<InstanceID>& GetOffScreenCameras() const { return m_OffScreen; }
    // True from the start of a pass until the outermost one ends (a pass
    // started from a camera's callbacks nests inside the running one).
    bool IsRendering() const { return m_RenderingDepth > 0; }

private:
    static void InsertByDepth(std::vector<InstanceID>& list, Camera& camera);
    void BeginPass() { ++m_RenderingDepth; }
    // Pending changes wait for the outermost pass: applied inside a nested
    // one they would reshape the lists the outer pass is still going through.
    void EndPass();

    InstanceID m_CurrentCamera = 0;
    std::vector<InstanceID> m_OnScreen;
    std::vector<InstanceID> m_OffScreen;
    std::vector<InstanceID> m_PendingAdditions;
    std::vector<InstanceID> m_PendingRemovals;
    int m_RenderingDepth = 0;
    Rectf m_WindowRect;
    GfxIntRect m_CurrentViewport;
    std::multimap<int, Renderable*> m_Renderables;
    // What a pass over the cameras works with, kept from frame to frame: the
    // cameras it goes through and the cull output each camera fills in turn.
    std::vector<InstanceID> m_PassCameras;
    std::unique_ptr<CameraCullOutput> m_PassCullOutput;
    bool m_PassStorageInUse = false;
    ListHead<Behaviour> m_RenderObjectListeners;
};

// The camera registry, or null when it does not exist.
CameraRegistry* GetCameraRegistryPtr();
CameraRegistry& GetCameraRegistry();
// Installed by whoever owns it; null takes it away again. The registry must
// outlive its use.
void SetCameraRegistryPtr(CameraRegistry* registry);
// Made and destroyed by the graphics-settings class set-up.
void CreateCameraRegistry();
void DestroyCameraRegistry();

// Runs one listener's "OnRenderObject" (installed by the script bridge;
// nothing happens without it).
typedef void (*RenderObjectCall)(Behaviour& listener);
void SetRenderObjectCall(RenderObjectCall call);
