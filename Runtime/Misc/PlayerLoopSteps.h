#pragma once

// The player loop's calls into subsystems (procedural textures, culling,
// render textures, text meshes, the GUI's event queue and repaint, particles,
// renderers, skinning, cameras, failed shaders, streamed archives, Game
// Center events). Each subsystem not built yet fills its entry when it
// starts; the loop skips an empty entry at its place in the frame.
struct PlayerLoopSteps
{
    void (*updateProceduralTextures)();
    void (*integrateStreamedArchives)();
    void (*notifyInvisibleRenderers)();
    // Releases the temporary render textures unused for that many frames.
    void (*collectUnusedTempRenderTextures)(int frames);
    // Drops the GUI's text meshes unused for more than that many frames.
    void (*trimTextMeshCache)(int frames);
    void (*dispatchGUIInput)();
    // Whether the GUI used the mouse this frame (read for the scripts' mouse
    // events); false without an entry.
    bool (*guiUsedMouse)();
    void (*startParticleFrameUpdates)();
    void (*updateLegacyParticleEmitters)();
    void (*finishParticleFrameUpdates)();
    void (*updateAllRenderers)();
    void (*skinAllRegistered)();
    void (*renderTargetTextureCameras)();
    void (*renderScreenCameras)();
    void (*repaintGUI)();
    void (*trimCullingLists)();
    void (*dropHandledGUIEvents)();
    void (*replaceFailedShaders)();
    void (*deliverGameCenterEvent)();
};

// The entries in use: at process start and after the engine's shutdown,
// those of the subsystems built (the streamed web archives' per-frame level
// count), the others empty.
PlayerLoopSteps& GetPlayerLoopSteps();
