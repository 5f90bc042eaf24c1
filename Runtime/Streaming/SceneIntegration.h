#pragma once
#include <string>

class AwakeAfterLoadQueue;

// The main-thread steps that turn a read scene (its objects queued, not yet
// registered or awake) into the live scene, one per load mode, and the
// unload of the current scene before a replacing load.

// Destroys the current scene: every game object that is neither persistent
// nor marked with hide flag 4 (root hierarchies first, then whatever is
// left), then the level managers. Prints the time it took.
void UnloadCurrentScene();

// A replacing load, after the unload: registers the objects, wakes the
// managers and refills the manager slots from them, closes the scene file,
// wakes the rest, then refreshes the engine.
void IntegrateLoadedScene(const std::string& sceneFilePath, AwakeAfterLoadQueue& queue);

// An additive load: registers and wakes the objects, then merges the added
// scene's lightmaps into the active ones. The manager slots stay as they are.
void IntegrateAdditiveScene(const std::string& sceneFilePath, AwakeAfterLoadQueue& queue);

// The first scene at start-up ("mainData"): destroys the level managers the
// slots hold, then integrates as a replacing load without the refresh.
void IntegrateFirstScene(AwakeAfterLoadQueue& queue);

// Closes the scene's serialized file (unless it was loaded from memory),
// then wakes every queued object that still exists.
void CloseSceneFileAndAwake(const std::string& sceneFilePath, AwakeAfterLoadQueue& queue);

// The engine-wide refresh after a replacing load.
void RefreshAfterSceneLoad();

// Finds the added scene's LightmapSettings among the queued managers: its
// lightmaps are appended to the active settings (the renderers and terrains
// of the added scene shifted to match) and it is destroyed.
void MergeAdditiveLightmaps(AwakeAfterLoadQueue& queue);

// Adds `offset` to the lightmap index of every lightmapped renderer of the
// queue and sends "ShiftLightmapIndex" with it to the built-in terrain
// script's behaviours. Nothing for offset 0.
void ShiftAdditiveLightmapIndices(AwakeAfterLoadQueue& queue, int offset);
