#pragma once

// The steps of the engine-wide refresh after a replacing scene load that
// belong to subsystems built above this one or not built yet (text meshes,
// the temporary render textures, the graphics device, particles, renderers,
// quality settings). Each subsystem fills its entry when it starts; an empty
// entry is skipped.
// What scene loads pass as the previous quality level.
constexpr int kNoPreviousQualityLevel = -1;

struct SceneRefreshSteps
{
    // Destroys every cached text mesh of the immediate-mode text drawing.
    void (*clearCachedTextMeshes)();
    // Destroys every free temporary render texture.
    void (*destroyFreeTemporaryRenderTextures)();
    // Forgets the graphics device's cached state.
    void (*invalidateGraphicsState)();
    // One step of every active particle system: start, then finish.
    void (*startParticleFrameUpdates)();
    void (*finishParticleFrameUpdates)();
    // One step of the legacy particle emitters.
    void (*updateLegacyParticleEmitters)();
    // Runs the update of every renderer queued for update.
    void (*updateAllRenderers)();
    // Applies the current quality level; scene loads pass
    // kNoPreviousQualityLevel.
    void (*applyCurrentQualityLevel)(int previousLevel);
};

// The steps in use (all empty at process start).
SceneRefreshSteps& GetSceneRefreshSteps();
