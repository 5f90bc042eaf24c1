#pragma once
// The scene bootstrap every level carries, with the prefabs it clones: the
// ten level managers (in slot order the sound and drop holders, the sound
// player, the input mapper, the controller watcher, the event sounds, the
// reward spawner, the drop table, the achievement reporter and the HUD's
// spawn holder) and the music object, all kept under the level's inactive
// prefab holder.
class GameObject;
class LevelFile;

void AddSceneBootstrap(LevelFile& level, GameObject& prefabs);
