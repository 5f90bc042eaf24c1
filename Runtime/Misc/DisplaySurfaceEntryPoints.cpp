// The engine's side of the shell's display surfaces: records over the
// shell's buffers (through the selected device's display-surface set), the
// scaling of a lower-resolution frame onto the screen, disconnected screens
// and the script-visible display list.
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/UIKit/ShellServices.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GfxDeviceRendering.h"
#include "Runtime/Misc/CameraTargetAccess.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/LowerResBlitTexture.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/ShellEvents.h"

namespace
{
constexpr int32_t kApiMetal = 4;
constexpr uint32_t kClearColorOnly = 1;
// Native pointers in the script array.
constexpr int32_t kPointerElementSize = 8;

// Reports colour target 0 and the depth target, so a camera with several colour targets is
// recognised by its first one.
void CameraTargetSurfaces(Camera& camera, RenderSurfaceHandle* color, RenderSurfaceHandle* depth)
{
    *color = camera.GetTargetColorSurface(0);
    *depth = camera.GetTargetDepthSurface();
}
void CameraBackToBackBuffer(Camera& camera)
{
    camera.SetTargetTexture(nullptr);
}
const CameraTargetAccess kCameraTargetAccess{&CameraTargetSurfaces, &CameraBackToBackBuffer};
// Points at the caller's record without copying it. SetCameraTargetAccess puts the default back
// for null.
const CameraTargetAccess* s_CameraTargets = &kCameraTargetAccess;

// The copy material's full-screen quad over the back buffer the shell made
// current.
void BlitCopyOntoBackBuffer(LowerResBlitTexture& texture)
{
    BlitWithMaterial(&texture, nullptr);
}
// Called by DrawBlit without a null check; SetMaterialBlitter keeps that valid by turning null
// into the default.
MaterialBlitter s_MaterialBlitter = &BlitCopyOntoBackBuffer;

// The platform's screens the shell has a display for, in the platform's
// order: display i of the engine is element i.
std::vector<UIScreen*> AvailableDisplays()
{
    // Unavailable screens leave no gap: with screens A, B and C and no display for B, C becomes
    // display 1. EngineDisplaySurfaceForIndex counts with the same test in the same order, and the
    // two must stay in step or a script's display index would name another screen.
    std::vector<UIScreen*> available;
    for (UIScreen* screen : UIScreen::Screens())
    {
        if (OrvelIsDisplayAvailable(screen) != 0)
            available.push_back(screen);
    }
    return available;
}

// A query of a display that is not there is reported once, not at every
// camera's every frame; a change of the display count reports it again.
constexpr int kNoDisplayReported = INT32_MIN;
int s_ReportedMissingDisplay = kNoDisplayReported;
size_t s_ReportedDisplayCount = 0;

// The OpenGL ES 2.0 device serves API ids 1 and 2; every other id (but
// Metal's, which has no GL surfaces) the 3.0 device.
bool UsesGLES20(int32_t api)
{
    // Metal's id is not filtered out here: 4 gives false and would lead to the 3.0 functions, so
    // callers that can see Metal must test for it first.
    return api == 1 || api == 2;
}

// Lets the shell pass null for a description; the surface is then described by the defaults of
// DisplaySurfaceDescription.
DisplaySurfaceDescription DescriptionOrEmpty(const DisplaySurfaceDescription* description)
{
    return description != nullptr ? *description : DisplaySurfaceDescription();
}

// Steps 1-5 of the scaling: the window rectangle becomes the screen, the
// blit texture takes the target's size and texel size (negative height on
// Metal), the colour buffer is cleared and depth is neither tested nor
// written. Returns the texture, or null when nothing can be drawn.
LowerResBlitTexture* PrepareBlit(uint32_t targetWidth, uint32_t targetHeight, uint32_t screenWidth,
                                 uint32_t screenHeight, bool metal)
{
    // All the ways to return null come before the window rectangle is touched. BlitToBackbuffer
    // relies on this, as it returns on null without restoring the rectangle. The zero tests also
    // protect the divisions further down.
    GfxDevice* device = GetActiveGfxDevice();
    ScreenManager* screen = ScreenManager::Get();
    if (device == nullptr || screen == nullptr || targetWidth == 0 || targetHeight == 0)
        return nullptr;
    LowerResBlitTexture* texture = screen->GetLowerResBlitTexture();
    if (texture == nullptr)
        return nullptr;
    // The texture id is made on the first blit and stays with the texture, so later blits only
    // replace the native texture registered under it.
    if (!texture->GetTextureID().IsValid())
        texture->SetTextureID(device->CreateTextureID());
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->SetWindowRect(0.0F, 0.0F, static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    texture->SetDataSize(static_cast<int>(targetWidth), static_cast<int>(targetHeight));
    // A target of 500 x 400 gives a texel size of 0.002 x 0.0025, and 0.002 x -0.0025 on Metal,
    // where the sign marks the flipped vertical direction.
    const float texelHeight = 1.0F / static_cast<float>(targetHeight);
    texture->SetTexelSize(1.0F / static_cast<float>(targetWidth), metal ? -texelHeight : texelHeight);
    return texture;
}

void DrawBlit(LowerResBlitTexture& texture)
{
    // No null check on the device: DrawBlit runs only after PrepareBlit has returned a texture,
    // which it does only when there is a device.
    GfxDevice* device = GetActiveGfxDevice();
    device->Clear(kClearColorOnly, ColorRGBA(0.0F, 0.0F, 0.0F, 0.0F), 0.0F, 0);
    GfxDepthState noDepth;
    noDepth.depthWrite = 0;
    noDepth.depthFunc = 0;
    device->SetDepthState(device->CreateDepthState(noDepth));
    // Comes last, so that a replaced blitter also draws over the cleared colour buffer with the
    // depth state set above.
    s_MaterialBlitter(texture);
}

// Shared by both APIs: saves the window rectangle, prepares the blit texture, registers the
// shell's target under that texture's id, draws, and puts the rectangle back. nativeTarget holds a
// GL texture name or a Metal texture pointer, which is why it is 64 bits wide.
void BlitToBackbuffer(uint64_t nativeTarget, uint32_t targetWidth, uint32_t targetHeight, uint32_t screenWidth,
                      uint32_t screenHeight, bool metal)
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    // The zeros are never written back: both the save and the restore depend on the same registry
    // pointer.
    float saved[4] = {0, 0, 0, 0};
    if (registry != nullptr)
        registry->GetWindowRect(saved[0], saved[1], saved[2], saved[3]);
    LowerResBlitTexture* texture = PrepareBlit(targetWidth, targetHeight, screenWidth, screenHeight, metal);
    if (texture == nullptr)
        return;
    // The entry is replaced on every blit: the target may have been rebuilt.
    // Entered through the device: the Metal device binds from its own table,
    // the others from the shared map.
    GetActiveGfxDevice()->RegisterNativeTexture(texture->GetTextureID(), nativeTarget);
    // These parameters are addressed by texture id, so they follow the registration that ties the
    // id to the current target.
    if (metal)
        GetActiveGfxDevice()->SetTextureParams(texture->GetTextureID(), 2, 1, 1, 0, false, false);
    DrawBlit(*texture);
    // The full-screen rectangle was meant for this one draw; left in place, it would replace the
    // window rectangle the cameras had before the blit.
    if (registry != nullptr)
        registry->SetWindowRect(saved[0], saved[1], saved[2], saved[3]);
    // Metal needs an encoder ended before another one can start on the same command buffer or the
    // buffer is committed.
    if (metal)
        EndRenderEncoderMTL();
}
} // namespace

void SetMaterialBlitter(MaterialBlitter blitter)
{
    s_MaterialBlitter = blitter != nullptr ? blitter : &BlitCopyOntoBackBuffer;
}

MaterialBlitter GetMaterialBlitter()
{
    return s_MaterialBlitter;
}

void SetCameraTargetAccess(const CameraTargetAccess* access)
{
    s_CameraTargets = access != nullptr ? access : &kCameraTargetAccess;
}

Camera* ResolveCameraReference(const InstanceID* cameraId)
{
    // Cameras made at run time have negative ids: they are live cameras as
    // much as the loaded ones, so only 0 means none.
    if (cameraId == nullptr || *cameraId == 0)
        return nullptr;
    // The cast also covers the remaining failures: an id with no object behind it and an object
    // that is not a Camera both come out as null.
    return dynamic_cast<Camera*>(ObjectFromInstanceId(*cameraId));
}

// ---- OpenGL ES ----------------------------------------------------------------
RenderSurfaceBase* EngineCreateColorSurfaceGLES(int32_t api, RenderSurfaceBase* surface, uint32_t textureName,
                                                uint32_t renderbuffer, uint32_t width, uint32_t height,
                                                int32_t use32BitColor, int32_t samples, int32_t backBuffer)
{
    // Api 2 goes to the 2.0 device and 3 to the 3.0 device. The surface belongs to the chosen
    // device's set, so the same id has to be passed when it is destroyed. Any nonzero flag counts
    // as true.
    if (UsesGLES20(api))
        return CreateDisplayColorSurfaceGLES20(surface, textureName, renderbuffer, static_cast<int32_t>(width),
                                               static_cast<int32_t>(height), use32BitColor != 0, samples, backBuffer != 0);
    return CreateDisplayColorSurfaceGLES30(surface, textureName, renderbuffer, static_cast<int32_t>(width),
                                           static_cast<int32_t>(height), use32BitColor != 0, samples, backBuffer != 0);
}

RenderSurfaceBase* EngineCreateDepthSurfaceGLES(int32_t api, RenderSurfaceBase* surface, uint32_t textureName,
                                                uint32_t renderbuffer, uint32_t width, uint32_t height,
                                                int32_t use24BitDepth, int32_t samples, int32_t backBuffer)
{
    if (UsesGLES20(api))
        return CreateDisplayDepthSurfaceGLES20(surface, textureName, renderbuffer, static_cast<int32_t>(width),
                                               static_cast<int32_t>(height), use24BitDepth != 0, samples, backBuffer != 0);
    return CreateDisplayDepthSurfaceGLES30(surface, textureName, renderbuffer, static_cast<int32_t>(width),
                                           static_cast<int32_t>(height), use24BitDepth != 0, samples, backBuffer != 0);
}

void EngineDestroyColorSurfaceGLES(int32_t api, RenderSurfaceBase* surface)
{
    // Null is accepted, so the shell can tear down a display whose surface was not created.
    if (surface == nullptr)
        return;
    if (UsesGLES20(api))
        DestroyDisplaySurfaceGLES20(surface);
    else
        DestroyDisplaySurfaceGLES30(surface);
}

void EngineDestroyDepthSurfaceGLES(int32_t api, RenderSurfaceBase* surface)
{
    // Colour and depth records are released the same way, so the null test and the choice of
    // device are shared.
    EngineDestroyColorSurfaceGLES(api, surface);
}

void EngineBindFramebufferGLES(int32_t api, RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    if (UsesGLES20(api))
        RegisterDisplayFramebufferGLES20(color, depth, framebuffer);
    else
        RegisterDisplayFramebufferGLES30(color, depth, framebuffer);
}

void EngineSetBackbufferGLES(int32_t api, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The records are marked before the device gets them. Either may be null, and is then passed
    // on as null.
    if (color != nullptr)
        color->backBuffer = true;
    if (depth != nullptr)
        depth->backBuffer = true;
    if (UsesGLES20(api))
        SetAndBindBackBufferGLES20(color, depth);
    else
        SetAndBindBackBufferGLES30(color, depth);
}

void EngineBlitToBackbufferGLES(uint32_t targetTexture, uint32_t targetWidth, uint32_t targetHeight,
                                uint32_t screenWidth, uint32_t screenHeight)
{
    // The GL texture name is widened to the shared 64-bit handle; false keeps the texel height
    // positive and skips the Metal steps.
    BlitToBackbuffer(targetTexture, targetWidth, targetHeight, screenWidth, screenHeight, false);
}

// ---- Metal --------------------------------------------------------------------
RenderSurfaceBase* EngineWrapColorTextureMTL(RenderSurfaceBase* surface, void* texture, void* resolveTexture,
                                             const DisplaySurfaceDescription* description)
{
    return WrapDisplayColorTextureMTL(surface, texture, resolveTexture, DescriptionOrEmpty(description));
}

RenderSurfaceBase* EngineWrapDepthTextureMTL(RenderSurfaceBase* surface, void* depthTexture, void* stencilTexture,
                                             const DisplaySurfaceDescription* description)
{
    return WrapDisplayDepthTextureMTL(surface, depthTexture, stencilTexture, DescriptionOrEmpty(description));
}

RenderSurfaceBase* EngineCreateEmptySurfaceMTL(RenderSurfaceBase* surface, int32_t color,
                                               const DisplaySurfaceDescription* description)
{
    return CreateEmptyDisplaySurfaceMTL(surface, color != 0, DescriptionOrEmpty(description));
}

void EngineDestroySurfaceMTL(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        DestroyDisplaySurfaceMTL(surface);
}

void EngineStartFrameMTL(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t frameNumber)
{
    StartFrameMTL(color, depth, frameNumber);
}

void* EngineTakeCommandBufferMTL()
{
    return TakeCommandBufferMTL();
}

void EngineEndFrameMTL(uint32_t frameNumber)
{
    EndFrameMTL(frameNumber);
}

void EngineSetBackbufferMTL(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    SetBackBufferSurfacesMTL(color, depth);
}

void EngineSetDrawableTargetMTL(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    SetDrawableTargetMTL(color, depth);
}

void EngineBlitToBackbufferMTL(void* targetTexture, uint32_t targetWidth, uint32_t targetHeight, uint32_t screenWidth,
                               uint32_t screenHeight)
{
    // The pointer travels as an integer and no reference is taken here, so the texture has to
    // outlive the blit.
    BlitToBackbuffer(reinterpret_cast<uintptr_t>(targetTexture), targetWidth, targetHeight, screenWidth, screenHeight,
                     true);
}

// ---- Both APIs ----------------------------------------------------------------
void EngineSetRenderSurfacesAfterRecreate(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The API is asked for here, not passed in, and Metal is tested first because UsesGLES20 would
    // send it to the 3.0 branch. Unlike EngineSetBackbufferGLES, the GL branches call the
    // functions that set the surfaces without binding, and the backBuffer flags are left as they
    // are.
    const int32_t api = OrvelSelectedRenderingAPI();
    if (api == kApiMetal)
        EngineSetBackbufferMTL(color, depth);
    else if (UsesGLES20(api))
        SetBackBufferSurfacesGLES20(color, depth);
    else
        SetBackBufferSurfacesGLES30(color, depth);
    // The engine's rendering size follows the recreated colour surface; without one, the previous
    // size stays.
    if (color != nullptr)
        SetIOSRenderingSize(color->width, color->height);
}

void EngineScreenDidDisconnect(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Rendering is finished before any camera loses its target, so that no pending work still
    // draws into the gone screen's surfaces. A replaced access record may lack a function, as both
    // members default to null, and then the cameras are left alone.
    GfxDeviceFinishRendering();
    if (s_CameraTargets == nullptr || s_CameraTargets->getTargetSurfaces == nullptr ||
        s_CameraTargets->clearTargetTexture == nullptr)
        return;
    // Ids are collected first and resolved one by one, so a camera that no longer exists by its
    // turn is skipped.
    std::vector<InstanceID> cameraIds;
    FindAllObjectIdsOfClass(Camera::kClassID, &cameraIds, false);
    for (const InstanceID& cameraId : cameraIds)
    {
        Camera* camera = ResolveCameraReference(&cameraId);
        if (camera == nullptr)
            continue;
        // Start as null, so an access function that writes nothing makes the camera count as being
        // on the back buffer.
        RenderSurfaceHandle targetColor = nullptr;
        RenderSurfaceHandle targetDepth = nullptr;
        s_CameraTargets->getTargetSurfaces(*camera, &targetColor, &targetDepth);
        // A camera on the back buffer has no target records: only a record
        // of the gone screen detaches it.
        const bool onColor = targetColor != nullptr && targetColor == color;
        // The null test matters when the screen had no depth record: depth is then null, and
        // equality alone would also match cameras without a depth target. One matching surface,
        // colour or depth, is enough to detach the camera.
        const bool onDepth = targetDepth != nullptr && targetDepth == depth;
        if (onColor || onDepth)
            s_CameraTargets->clearTargetTexture(*camera);
    }
}

void EngineRefreshDisplayList(void*)
{
    // Raised before the script checks, so native listeners hear of the change even when scripting
    // is not running or lacks the method.
    RaiseShellEvent(kShellEventDisplayListChanged);
    const std::vector<UIScreen*> available = AvailableDisplays();
    ScriptingManager* scripting = ScriptingManagerInstance();
    if (scripting == nullptr)
        return;
    const CommonScriptClasses& common = scripting->GetCommonClasses();
    if (common.intPtr == nullptr || common.recreateDisplayList.IsNull())
        return;
    // The length is the number of available displays; with none, the script still gets an array,
    // an empty one, and can drop its old list.
    ScriptingArrayPtr displays = NewScriptArray(common.intPtr, static_cast<int32_t>(available.size()));
    if (displays == nullptr)
        return;
    for (size_t index = 0; index < available.size(); ++index)
    {
        // Each element is the bare UIScreen pointer. Nothing here keeps the screen alive, so the
        // script's list is good only until the next change of screens.
        void* element = ScriptArrayElementAddress(displays, static_cast<int32_t>(index), kPointerElementSize);
        *static_cast<void**>(element) = available[index];
    }
    ScriptingInvocation invocation(common.recreateDisplayList);
    invocation.arguments.PushArray(displays);
    invocation.Call();
}

// Turns a display index into its UIScreen, or null for the main display and for an index that is
// not there. With a main screen and one more available, 1 gives the second screen, while 2 is
// reported with a count of 2 and gives null.
void* EngineDisplaySurfaceForIndex(int32_t displayIndex)
{
    // Display 0 is the main screen: the device's own back buffer.
    if (displayIndex == 0)
        return nullptr;
    // Cameras ask at every render: the list is walked, not copied.
    size_t available = 0;
    UIScreen* found = nullptr;
    for (UIScreen* screen : UIScreen::Screens())
    {
        if (OrvelIsDisplayAvailable(screen) == 0)
            continue;
        // The sign test keeps a negative index out of the unsigned comparison; such an index
        // matches nothing and is reported as missing. When no screen matches, the count ends as
        // the total that the report names.
        if (displayIndex > 0 && available == static_cast<size_t>(displayIndex))
            found = screen;
        ++available;
    }
    if (found != nullptr)
    {
        // The display is back, so the report is forgotten and a later loss of the same index is
        // logged again.
        if (s_ReportedMissingDisplay == displayIndex)
            s_ReportedMissingDisplay = kNoDisplayReported;
        return found;
    }
    // Index 2 with one display is logged once and then stays quiet; when a second display arrives,
    // the count goes from 1 to 2 with index 2 still missing, and it is logged again.
    if (s_ReportedMissingDisplay != displayIndex || s_ReportedDisplayCount != available)
    {
        s_ReportedMissingDisplay = displayIndex;
        s_ReportedDisplayCount = available;
        ErrorString("Display " + std::to_string(displayIndex) + " does not exist: " + std::to_string(available) +
                    " display(s) connected; its cameras draw on the main display");
    }
    // The same answer as for display 0, which is what puts these cameras on the main display.
    return nullptr;
}

int32_t EngineGLHasExtension(const char* extension)
{
    return HasGLExtension(extension) ? 1 : 0;
}
