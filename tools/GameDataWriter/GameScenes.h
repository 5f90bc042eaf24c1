#pragma once
// The scenes of the game's bundle, each added to its own file by one
// function (false when a class it names is missing), and the pieces the
// levels share.
class GameObject;
class LevelFile;
struct GameBundleOptions;

// The menus' scenes (MenuScenes.cpp).
bool AddStartupScene(LevelFile& level, const GameBundleOptions& options);
bool AddIntroScene(LevelFile& level, const GameBundleOptions& options);
bool AddMainMenuScene(LevelFile& level, const GameBundleOptions& options);
// The managers' holder, the UI root and the UI camera with the kit's UI manager.
void AddMenuStage(LevelFile& level);

// The levels.
bool AddFirstAreaLevel(LevelFile& level, const GameBundleOptions& options);

// Pieces every level carries (LevelParts.cpp).
// The effects the level's objects spawn by name, pooled on the managers.
void AddEffectPool(LevelFile& level, GameObject& managers, GameObject& prefabs);
// The hero as the spawner's prefab under `holder`.
GameObject& AddHeroPrefab(LevelFile& level, GameObject& holder);
// The UI camera, the kit's UI manager and the touch action buttons.
void AddTouchControls(LevelFile& level);
