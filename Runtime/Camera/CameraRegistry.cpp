/*
 * Keeps the cameras in two lists sorted by depth, one for the screen and one for target textures,
 * and culls and renders each list in a pass. Cameras are held by instance ID and looked up again
 * at each use, because script callbacks may destroy them at any point of a pass. While a pass
 * runs, additions and removals wait in pending lists, and the end of the outermost pass applies
 * them. The code also manages the registry pointer the rest of the program reads, and the hooks
 * that render textures use to reach it.
 */
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/GrabPassServices.h"
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"

// clang-format off
const char* const kCameraArrayTooSmallMessage = "Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.";
// clang-format on

namespace
{
// The registry in use, which SetCameraRegistryPtr may point at one owned elsewhere.
// s_OwnedRegistry is the one made by CreateCameraRegistry, and the only one deleted here.
CameraRegistry* s_CameraRegistry = nullptr;
CameraRegistry* s_OwnedRegistry = nullptr;
RenderObjectCall s_RenderObjectCall = nullptr;

void Erase(std::vector<InstanceID>& list, InstanceID id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

Camera* Resolve(InstanceID id)
{
    return PPtr<Camera>(id).Get();
}
} // namespace

CameraRegistry::~CameraRegistry() = default;

CameraRegistry::CameraRegistry() : m_WindowRect(0.0F, 0.0F, 128.0F, 128.0F)
{
    m_CurrentViewport.width = 128;
    m_CurrentViewport.height = 128;
}

// Keeps the list in ascending depth, with equal depths in the order they were added: a new 0 in
// -1, 0, 5 goes between 0 and 5. IDs that no longer resolve are stepped over.
void CameraRegistry::InsertByDepth(std::vector<InstanceID>& list, Camera& camera)
{
    const float depth = camera.GetDepth();
    auto position = list.begin();
    for (; position != list.end(); ++position)
    {
        const Camera* listed = Resolve(*position);
        if (listed != nullptr && listed->GetDepth() > depth)
            break;
    }
    list.insert(position, camera.GetInstanceID());
}

// Outside a pass the camera is taken out of both lists before it is inserted, so adding it again
// after its depth or target changed moves it without leaving a duplicate. During a pass the
// request is queued once and cancels a waiting removal, so the latest request wins.
void CameraRegistry::AddCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    if (IsRendering())
    {
        Erase(m_PendingRemovals, id);
        if (std::find(m_PendingAdditions.begin(), m_PendingAdditions.end(), id) == m_PendingAdditions.end())
            m_PendingAdditions.push_back(id);
        return;
    }
    Erase(m_OnScreen, id);
    Erase(m_OffScreen, id);
    Erase(m_PendingAdditions, id);
    Erase(m_PendingRemovals, id);
    InsertByDepth(camera.GetTargetTexture() != nullptr ? m_OffScreen : m_OnScreen, camera);
}

void CameraRegistry::RemoveCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    Erase(m_PendingAdditions, id);
    Erase(m_PendingRemovals, id);
    if (IsRendering())
        m_PendingRemovals.push_back(id);
    else
    {
        Erase(m_OnScreen, id);
        Erase(m_OffScreen, id);
    }
    // The current camera must not stay on a removed one, so the first on-screen camera takes over,
    // or 0 when there is none.
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnScreen.empty() ? 0 : m_OnScreen.front();
}

void CameraRegistry::ApplyPendingChanges()
{
    // RemoveCamera and AddCamera edit the pending lists themselves, so the loops run over
    // swapped-out copies. The rendering depth is 0 by now, which makes both act on the real lists
    // at once.
    std::vector<InstanceID> removals;
    removals.swap(m_PendingRemovals);
    for (InstanceID id : removals)
    {
        if (Camera* camera = Resolve(id))
            RemoveCamera(*camera);
        else
        {
            // A destroyed camera has no object to pass to RemoveCamera, so its ID is erased
            // directly. A pending addition that no longer resolves is dropped.
            Erase(m_OnScreen, id);
            Erase(m_OffScreen, id);
        }
    }
    std::vector<InstanceID> additions;
    additions.swap(m_PendingAdditions);
    for (InstanceID id : additions)
    {
        if (Camera* camera = Resolve(id))
            AddCamera(*camera);
    }
}

void CameraRegistry::EndPass()
{
    // Passes can nest, and an outer one is still running until the depth reaches 0.
    if (--m_RenderingDepth == 0)
        ApplyPendingChanges();
}

namespace
{
// The registry's kept pass storage while no other pass holds it; a pass
// started from inside another takes storage of its own.
class PassStorage
{
public:
    PassStorage(std::vector<InstanceID>& cameras, std::unique_ptr<CameraCullOutput>& output, bool& inUse,
                const std::vector<InstanceID>& list)
        : m_InUse(inUse), m_Kept(!inUse)
    {
        if (m_Kept)
        {
            inUse = true;
            if (output == nullptr)
                output = std::make_unique<CameraCullOutput>();
            // Copies the IDs into a vector that keeps its capacity between passes, so a steady
            // number of cameras needs no new allocation.
            cameras.assign(list.begin(), list.end());
            m_Cameras = &cameras;
            m_Output = output.get();
        }
        else
        {
            m_OwnCameras = list;
            m_OwnOutput = std::make_unique<CameraCullOutput>();
            m_Cameras = &m_OwnCameras;
            m_Output = m_OwnOutput.get();
        }
    }
    ~PassStorage()
    {
        // A nested pass owns its storage and must leave the flag alone, since the outer pass still
        // holds the kept storage.
        if (m_Kept)
        {
            m_Output->Reset();
            m_Cameras->clear();
            m_InUse = false;
        }
    }
    PassStorage(const PassStorage&) = delete;
    PassStorage& operator=(const PassStorage&) = delete;

    const std::vector<InstanceID>& Cameras() const { return *m_Cameras; }
    // A fresh output for the next camera.
    CameraCullOutput& NextOutput()
    {
        m_Output->Reset();
        return *m_Output;
    }

private:
    bool& m_InUse;
    bool m_Kept;
    std::vector<InstanceID>* m_Cameras = nullptr;
    CameraCullOutput* m_Output = nullptr;
    std::vector<InstanceID> m_OwnCameras;
    std::unique_ptr<CameraCullOutput> m_OwnOutput;
};
} // namespace

// Renders the cameras that draw into textures, and puts the current viewport back afterwards
// because rendering them may change it.
void CameraRegistry::RenderTargetTextureCameras()
{
    BeginPass();
    const GfxIntRect savedViewport = m_CurrentViewport;
    PassStorage pass(m_PassCameras, m_PassCullOutput, m_PassStorageInUse, m_OffScreen);
    for (InstanceID id : pass.Cameras())
    {
        Camera* camera = Resolve(id);
        m_CurrentCamera = camera != nullptr ? id : 0;
        CameraCullOutput& output = pass.NextOutput();
        if (camera != nullptr && camera->GetEnabled())
        {
            camera->Cull(output);
            // The cull's callbacks may have destroyed the camera.
            camera = Resolve(id);
            if (camera != nullptr && camera->GetEnabled())
                camera->Render(output, Camera::kRenderFlagSetRenderTarget);
        }
        // Nodes whose renderers this camera's callbacks freed leave now: the
        // next camera's bounds refresh, an immediate removal moving the last
        // node or an occlusion rebuild would otherwise reach those renderers
        // (and with no on-screen camera nothing would ever flush them).
        if (CullingScene* scene = GetCullingScenePtr())
            scene->FlushPendingRemovals();
    }
    m_CurrentViewport = savedViewport;
    EndPass();
}

void CameraRegistry::RenderScreenCameras()
{
    BeginPass();
    PassStorage pass(m_PassCameras, m_PassCullOutput, m_PassStorageInUse, m_OnScreen);
    for (InstanceID id : pass.Cameras())
    {
        CullingScene* scene = GetCullingScenePtr();
        if (scene != nullptr)
            scene->BeginFrame();
        if (Camera* camera = Resolve(id))
        {
            m_CurrentCamera = id;
            // Stereo cameras go straight to RenderStereo, without a cull into this pass's output.
            if (camera->GetEnabled() && camera->UsesStereo())
                camera->RenderStereo(Camera::kRenderFlagSetRenderTarget);
            else
            {
                CameraCullOutput& output = pass.NextOutput();
                if (camera->GetEnabled())
                {
                    camera->Cull(output);
                    // The cull's callbacks may have destroyed the camera.
                    camera = Resolve(id);
                    if (camera != nullptr && camera->GetEnabled())
                        camera->Render(output, Camera::kRenderFlagSetRenderTarget);
                }
            }
        }
        else
            m_CurrentCamera = 0;
        if (scene != nullptr)
            scene->FlushPendingRemovals();
    }
    EndPass();
}

Camera* CameraRegistry::GetCurrentCamera() const
{
    return Resolve(m_CurrentCamera);
}

void CameraRegistry::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

void CameraRegistry::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    // Cameras with a target texture are not in this list and do not follow the window's size.
    for (InstanceID id : m_OnScreen)
    {
        if (Camera* camera = Resolve(id))
            camera->RefreshAutomaticAspect();
    }
}

void CameraRegistry::AddRenderable(Renderable* renderable, int queue)
{
    m_Renderables.emplace(queue, renderable);
}

void CameraRegistry::RemoveRenderable(Renderable* renderable)
{
    // Entries are keyed by queue, so finding one by pointer means walking them all. The loop goes
    // on after a match, and erase returns the next valid iterator.
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
    {
        if (it->second == renderable)
            it = m_Renderables.erase(it);
        else
            ++it;
    }
}

void CameraRegistry::InvokeOnRenderObject()
{
    if (m_RenderObjectListeners.IsEmpty())
        return;
    ListHead<Behaviour> round;
    // The listeners move to a local round and return one by one, each before its own call. A
    // listener added during a call joins the main list and waits for the next invocation, so the
    // loop ends.
    round.SpliceBack(m_RenderObjectListeners);
    while (BehaviourListNode* node = round.First())
    {
        m_RenderObjectListeners.PushBack(*node);
        if (s_RenderObjectCall != nullptr)
            s_RenderObjectCall(*node->GetOwner());
    }
}

std::vector<Camera*> CameraRegistry::GetAllCameras() const
{
    std::vector<Camera*> cameras;
    for (const std::vector<InstanceID>* list : {&m_OnScreen, &m_OffScreen})
    {
        for (InstanceID id : *list)
            if (Camera* camera = Resolve(id))
                cameras.push_back(camera);
    }
    return cameras;
}

bool CameraRegistry::FillCameraArray(Camera** array, int length) const
{
    // A short array is left untouched. A longer one is padded with null: 5 slots and 3 live
    // cameras give 3 pointers and 2 nulls.
    if (length < CountCameras())
        return false;
    const std::vector<Camera*> cameras = GetAllCameras();
    for (int i = 0; i < length; ++i)
        array[i] = i < static_cast<int>(cameras.size()) ? cameras[static_cast<size_t>(i)] : nullptr;
    return true;
}

CameraRegistry* GetCameraRegistryPtr()
{
    return s_CameraRegistry;
}

CameraRegistry& GetCameraRegistry()
{
    // Callers must be sure a registry is set, because the pointer is not checked.
    // GetCameraRegistryPtr is the one to use when it may be null.
    return *s_CameraRegistry;
}

void SetCameraRegistryPtr(CameraRegistry* registry)
{
    s_CameraRegistry = registry;
}

namespace
{
// Render textures size temporary buffers from the current camera and put the
// back buffer's viewport back on the window; they sit below the cameras.
void InstallRenderTextureCameraHooks()
{
    RenderTextureCameraHooks hooks;
    // The hooks look the registry up on each call instead of capturing it, so they follow a change
    // of registry. A false return leaves the outputs unwritten.
    hooks.currentCameraPixelSize = [](int& width, int& height) {
        const CameraRegistry* registry = GetCameraRegistryPtr();
        const Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
        if (camera == nullptr)
            return false;
        const GfxIntRect rect = RoundRectToPixels(camera->GetPixelRect());
        width = rect.width;
        height = rect.height;
        return true;
    };
    hooks.backBufferViewport = [](GfxIntRect& viewport) {
        const CameraRegistry* registry = GetCameraRegistryPtr();
        if (registry == nullptr)
            return false;
        viewport = RoundRectToPixels(registry->GetWindowRect());
        if (const GfxDevice* device = GetActiveGfxDevice())
            FlipScreenRectForDevice(*device, viewport);
        return true;
    };
    SetRenderTextureCameraHooks(hooks);
}
} // namespace

void CreateCameraRegistry()
{
    // Calling this again reuses the owned registry and makes it current once more.
    if (s_OwnedRegistry == nullptr)
        s_OwnedRegistry = new CameraRegistry();
    s_CameraRegistry = s_OwnedRegistry;
    InstallRenderTextureCameraHooks();
    InstallGrabPassServices();
}

void DestroyCameraRegistry()
{
    // The hooks go before the registry is deleted. A registry set from elsewhere stays current,
    // since the pointer is cleared just when it is the owned one.
    SetRenderTextureCameraHooks(RenderTextureCameraHooks());
    RemoveGrabPassServices();
    if (s_CameraRegistry == s_OwnedRegistry)
        s_CameraRegistry = nullptr;
    delete s_OwnedRegistry;
    s_OwnedRegistry = nullptr;
}

void SetRenderObjectCall(RenderObjectCall call)
{
    s_RenderObjectCall = call;
}
