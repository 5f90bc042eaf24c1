#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Social/GameCenterCallbacks.h"
#include "Runtime/Streaming/WebStream.h"
#include "Runtime/Text/TextLayoutCache.h"

namespace
{
void NotifyInvisibleRenderers()
{
    if (CullingScene* scene = GetCullingScenePtr())
        scene->NotifyInvisible();
}

// Every visible skinned renderer deformed together, once per rendered frame.
void SkinVisibleRenderers()
{
    SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass);
}

void RenderTargetTextureCameras()
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->RenderTargetTextureCameras();
}

void RenderScreenCameras()
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->RenderScreenCameras();
}

// The one-frame renderers every camera drew go after the frame.
void ClearGlobalIntermediateRenderers()
{
    if (CullingScene* scene = GetCullingScenePtr())
        scene->ClearGlobalIntermediateRenderers();
}

// Finished procedural outputs reach their textures once per frame.
void UpdateProceduralTextures()
{
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->Update(false);
}

// Temporary render textures handed back and not asked for again within
// `frames` frames are destroyed; otherwise every size ever used stays alive.
void CollectUnusedTempRenderTextures(int frames)
{
    if (TempRenderTexturePool* pool = TempRenderTexturePool::Get())
        pool->CollectUnused(frames);
}

void EvictUnusedTextLayouts(int frames)
{
    TextLayoutCache::EvictUnused(frames);
}

void DispatchGUIInput()
{
    if (GUIEventDispatcher* dispatcher = GetGUIEventDispatcher())
        dispatcher->DoGUIEvents();
}

bool GUIUsedMouse()
{
    const GUIEventDispatcher* dispatcher = GetGUIEventDispatcher();
    return dispatcher != nullptr && dispatcher->GetMouseUsed();
}

// One repaint per rendered frame: this platform has no stereo output.
void RepaintGUI()
{
    if (GUIEventDispatcher* dispatcher = GetGUIEventDispatcher())
        dispatcher->DoRepaint();
}

// Events never survive into the next frame.
void DropGUIEvents()
{
    if (GUIEventQueue* queue = GetGUIEventQueue())
        queue->Clear();
}

// The entries of the subsystems built so far; the others stay empty.
PlayerLoopSteps LandedSteps()
{
    PlayerLoopSteps steps = {};
    steps.updateProceduralTextures = &UpdateProceduralTextures;
    steps.integrateStreamedArchives = &UpdateWebStreams;
    steps.notifyInvisibleRenderers = &NotifyInvisibleRenderers;
    steps.collectUnusedTempRenderTextures = &CollectUnusedTempRenderTextures;
    steps.trimTextMeshCache = &EvictUnusedTextLayouts;
    steps.dispatchGUIInput = &DispatchGUIInput;
    steps.guiUsedMouse = &GUIUsedMouse;
    steps.repaintGUI = &RepaintGUI;
    steps.dropHandledGUIEvents = &DropGUIEvents;
    steps.startParticleFrameUpdates = &ParticleSystem::StartFrameUpdates;
    steps.updateLegacyParticleEmitters = &UpdateLegacyParticleEmitters;
    steps.finishParticleFrameUpdates = &ParticleSystem::FinishFrameUpdates;
    steps.updateAllRenderers = &UpdateAllRenderers;
    steps.skinAllRegistered = &SkinVisibleRenderers;
    steps.renderTargetTextureCameras = &RenderTargetTextureCameras;
    steps.renderScreenCameras = &RenderScreenCameras;
    steps.trimCullingLists = &ClearGlobalIntermediateRenderers;
    // Shaders whose passes failed outside a camera (GUI, overlays) too.
    steps.replaceFailedShaders = &Shader::ReplaceFailedShaders;
    steps.deliverGameCenterEvent = &DeliverQueuedGameCenterCallback;
    return steps;
}

PlayerLoopSteps s_Steps = LandedSteps();

void ResetToLandedSteps()
{
    s_Steps = LandedSteps();
}
RegisterStartupShutdown s_RegisterStepReset(nullptr, &ResetToLandedSteps, 0);
} // namespace

PlayerLoopSteps& GetPlayerLoopSteps()
{
    return s_Steps;
}
