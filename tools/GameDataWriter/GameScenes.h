#pragma once
// The scenes of the game's bundle, each added to its own file by one
// function (false when a class it names is missing), and the pieces the
// levels share.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Core/Math.h"
#include "tools/GameDataWriter/GameBundleWriter.h"

class AudioClip;
class GameFont;
class Sprite;
class SpriteRenderer;
class Camera;
class ScriptMapper;
class Shader;
class GameObject;
class Font;
class LevelFile;
class SceneFileWriter;
class UIManagerComponent;
namespace System
{
class Object;
}
namespace OrvelEngine
{
class DurnexBehaviour;
}
struct GameBundleOptions;

// The menus' scenes (MenuScenes.cpp).
bool AddStartupScene(LevelFile& level, const GameBundleOptions& options);
bool AddIntroScene(LevelFile& level, const GameBundleOptions& options);
bool AddMainMenuScene(LevelFile& level, const GameBundleOptions& options);
// The managers' holder, the UI root and the UI camera with the kit's UI
// manager (its object answered); with a font, the font is added to the
// scene and made the manager's fallback for the scene's texts.
GameObject& AddMenuStage(LevelFile& level, GameFont* font = nullptr);
// The music of a scene without a level's music player (the intro, the
// menu, the ending): a looping source of the clip that the music volume
// plays as the scene wakes.
void AddSceneMusic(LevelFile& level, AudioClip* clip);

// The levels.
bool AddFirstAreaLevel(LevelFile& level, const GameBundleOptions& options);
// FirstArea_2, the timed target level (FirstAreaTimedLevel.cpp).
bool AddFirstAreaTimedLevel(LevelFile& level, const GameBundleOptions& options);
// Every other level the menus and the results can load (AreaLevels.cpp):
// an area's level by the number the menus give it, made from the level
// parts by a recipe that grows with the area and the number. Area 4's
// third level is the boss's; bonus levels are area 0.
struct AreaLevelPlan
{
    int32_t area = 1;
    int32_t number = 1;
};
bool AddAreaLevel(LevelFile& level, const GameBundleOptions& options, const AreaLevelPlan& plan);
// The scene name of a plan ("SecondArea_4", "FinalArea_2").
std::string AreaLevelName(const AreaLevelPlan& plan);
// The area's boss level (FourthAreaLevel.cpp) and the ending (EndingScene.cpp).
bool AddFourthAreaLevel(LevelFile& level, const GameBundleOptions& options);
bool AddEndingScene(LevelFile& level, const GameBundleOptions& options);
// The check scene of blended sprites (SpriteBlendScene.cpp).
bool AddSpriteBlendScene(LevelFile& level, const GameBundleOptions& options);
// The check scene of the canvas graphics (CanvasCheckScene.cpp).
bool AddCanvasCheckScene(LevelFile& level, const GameBundleOptions& options);
// The check scene of a terrain (TerrainCheckScene.cpp), and its shaders made
// and named in the mapper, for the global managers' file (the caller owns them).
bool AddTerrainCheckScene(LevelFile& level, const GameBundleOptions& options);
std::vector<Shader*> MakeTerrainCheckShadersFor(ScriptMapper& mapper);
// The check scene of the canvas UI's events (EventCheckScene.cpp).
bool AddEventCheckScene(LevelFile& level, const GameBundleOptions& options);
// The check scene of the canvas UI's controls (ControlsCheckScene.cpp).
bool AddControlsCheckScene(LevelFile& level, const GameBundleOptions& options);
// The check scene of the canvas layout (LayoutCheckScene.cpp).
bool AddLayoutCheckScene(LevelFile& level, const GameBundleOptions& options);
// The check scene of the input field (InputFieldCheckScene.cpp).
bool AddInputFieldCheckScene(LevelFile& level, const GameBundleOptions& options);
// Pieces the check scenes share (CheckSceneParts.cpp). Their text font:
// DejaVu Sans as a dynamic font drawn through a material of the canvas font
// shader over its glyph texture, added to the scene; null, with a logged
// error, when the font file cannot be read or a part cannot be made.
Font* AddCheckSceneFont(SceneFileWriter& scene);
// Their camera: "Main Camera", orthographic of size 5 at z -10, clearing to
// black.
void AddCheckSceneCamera(LevelFile& level);
// Their "Canvas": a screen-space overlay canvas at the origin, with a graphic
// raycaster when the scene takes input; none, with an error naming the check
// scene, when the raycaster cannot be made.
GameObject* AddCheckSceneCanvas(SceneFileWriter& scene, const char* sceneName, bool withRaycaster);
// An enabled script component of the canvas UI's class `className` on
// `holder`, its script kept with the scene; the instance the scene writes,
// or none, with an error naming the check scene, when there is no such class.
System::Object* AddCheckSceneScriptInstance(SceneFileWriter& scene, GameObject& holder, const char* className,
                                            const char* sceneName);
template<class T>
T* AddCheckSceneScript(SceneFileWriter& scene, GameObject& holder, const char* className, const char* sceneName)
{
    return static_cast<T*>(AddCheckSceneScriptInstance(scene, holder, className, sceneName));
}

// Pieces of the story scenes (StoryParts.cpp): the intro's and the ending's
// pages are kit panels stepped by kit buttons naming a sequence method.
// A drawn part of a page (or of its button) at a local offset; a negative
// `z` lies in front of it, a positive one behind.
GameObject& PagePart(LevelFile& level, GameObject& page, const char* name, float x, float y, float z);
// A kit button of `size` square at (x, y) on the page that calls `method` of
// `target` when tapped; named after the stem and the method.
constexpr const char* kPageButtonStem = "StepButton";
GameObject& AddPageButton(LevelFile& level, GameObject& page, OrvelEngine::DurnexBehaviour* target, const char* method, float x,
                          float y, float size);
// The fade the intro and the level transition colour from clear to black:
// an active prefab (under an inactive holder) drawing the whole view in
// front of the scene's other sprites.
constexpr float kFadeWidth = 16.0F;
constexpr float kFadeHeight = 9.0F;
constexpr int16_t kFadeOrder = 100;
GameObject& AddFadePrefab(LevelFile& level);

// Pieces every level carries (LevelParts.cpp).
// An orthographic camera "UI Camera" of half-height 3.84 (a 1136 x 640
// screen shows 83.3 pixels per unit), ten units in front of the scene.
Camera& AddUICamera(LevelFile& level);
struct LevelStageLayout
{
    // The level bounds' corners (the first area's levels by default).
    Vector2f minCorner = Vector2f(GameData::kLevelMinX, GameData::kLevelMinY);
    Vector2f maxCorner = Vector2f(GameData::kLevelMaxX, GameData::kLevelMaxY);
    // Where the hero appears; the camera rig starts there.
    Vector2f spawn = Vector2f(GameData::kHeroSpawnX, GameData::kHeroSpawnY);
    ColorRGBA sky = ColorRGBA(0.45F, 0.7F, 0.95F, 1.0F);
    // The opaque cell of the area's backdrop, null for none. It reaches the
    // first area's bounds and a margin round them wider than half a view
    // (5 units high, 8.9 wide on a 16 : 9 screen), so a camera centred
    // anywhere inside bounds within that reach shows only the backdrop
    // behind the level, on screens up to 2.4 : 1: the camera clears to its
    // colour then, in place of `sky`, and nothing draws it. Bounds reaching
    // past it (the third area's arena, lower down) show the sky round a
    // quad of the backdrop.
    const char* backdrop = "Backdrop";
};
struct LevelStage
{
    // "Managers" with the level session and the bounds singleton, and the
    // inactive "Prefabs" holder.
    GameObject* managers = nullptr;
    GameObject* prefabs = nullptr;
    // False, with a logged error, when the level's sprite sheet cannot be made.
    bool made = false;
};
// What every level starts with: the level's sprites, the managers with the
// level session, the level bounds, the effect pool, the scene bootstrap
// with its managers and music (BootstrapParts), the hero prefab with its
// spawner, and the camera rig with the main camera.
LevelStage AddLevelStage(LevelFile& level, const LevelStageLayout& layout);
// The effects the level's objects spawn by name, pooled on the managers.
void AddEffectPool(LevelFile& level, GameObject& managers, GameObject& prefabs);
// The hero as the spawner's prefab under `holder`.
GameObject& AddHeroPrefab(LevelFile& level, GameObject& holder);
// The UI camera, the kit's UI manager with the controller navigator (gated
// to the pause menu) and the touch action buttons; the UI manager's written
// instance is answered (null without the kit's class).
UIManagerComponent* AddTouchControls(LevelFile& level);

// A walker that patrols the ground once its sprite comes into view and
// costs the hero a hit point on contact; the hero's strikes take its hit
// points. `walker` is its (placed) object on the hit-target layer.
struct PatrolWalkerLook
{
    float width = 0.6F;
    float height = 1.0F;
    int32_t hitPoints = 20;
    bool healthBar = true;
    bool facingRight = true;
    float speed = 1.5F;
};
void AddPatrolWalker(LevelFile& level, GameObject& walker, const PatrolWalkerLook& look);

// Flip-book poses on `holder`'s animator over `renderer`: each pose shows
// the standing frame and, from its second frame on, a narrower one; a pose
// with a message sends it from its second frame.
struct Pose
{
    const char* name;
    int32_t frameRate;
    int32_t frames;
    const char* frameOneMessage;
};
struct PoseLook
{
    const char* cell;
    float width;
    float height;
    // The narrower frame's width; 0 takes four fifths of `width`.
    float leanWidth = 0.0F;
    const char* defaultAnimation = nullptr;
};
void AddPoseAnimations(LevelFile& level, GameObject& holder, SpriteRenderer* renderer, const PoseLook& look,
                       const std::vector<Pose>& poses);

// The other enemies (EnemyParts.cpp), each costing the hero a hit point as
// its kind does and switched on as its kind is.
// A homing flyer at (x, y) that swoops at the hero while its sprite is in
// view, touching him and keeping away again; the hero's strikes take it.
void AddHomingFlyer(LevelFile& level, float x, float y);
// A walking attacker on the ground at x that patrols once in view and attacks
// a hero ahead of it: the jumper leaps onto him, the melee walker's strikes
// hurt, the charger runs him down.
enum class AttackerKind
{
    kJumping,
    kMelee,
    kCharging,
};
void AddWalkingAttacker(LevelFile& level, AttackerKind kind, float x, bool facingRight);
// A bomber that flies in from startX to its anchor, hovers over the hero
// dropping bombs, sweeps between the two ends leaving flames on the ground,
// and comes back; its prefabs go under `prefabs`.
struct BomberCourse
{
    float startX = 0.0F;
    float anchorX = 0.0F;
    float anchorY = 5.0F;
    float sweepLeftX = -4.0F;
    float sweepRightX = 20.0F;
    float sweepY = 3.0F;
};
void AddBomberFlyer(LevelFile& level, GameObject& prefabs, const BomberCourse& course);
// The hopping shooter of an arena on its floor at y = -20: it hops after the
// hero, then fires aimed shots from the arena's nearer edge.
struct HopperArena
{
    float leftX = 0.0F;
    float rightX = 16.0F;
    float startX = 8.0F;
    int32_t hitPoints = 60;
};
void AddHoppingShooter(LevelFile& level, GameObject& prefabs, const HopperArena& arena);

// What the hero's touch sets off on a level object: its trigger box
// switches its own two-frame animation on (AreaRelay -> SetActivated ->
// AnimationSwitch), whose second frame sends `message` to the object.
struct TouchAnimation
{
    Sprite* first = nullptr;
    Sprite* second = nullptr;
    const char* name = nullptr;
    const char* message = nullptr;
    int32_t frameRate = 12;
};
void AddTouchAnimation(LevelFile& level, GameObject& holder, SpriteRenderer* renderer, const TouchAnimation& animation);

// The lobbed shot, a prefab `name` under `prefabs`: a gravity body thrown in
// an arc that bounces on the ground and bursts on its last bounce, catching
// a hero standing close (the boss's, the shooters').
struct LobFlight
{
    // The arc it is thrown in (no sideways speed: it falls straight) and
    // the bounce it bursts on; aimed, it lands on the hero after a second.
    float arcHeight = 2.5F;
    float arcSpeed = 3.0F;
    int32_t maxBounces = 2;
    bool facingRight = true;
    bool aimAtPlayer = false;
    // Off for a shot dropped from the air, which would else start on the ground.
    bool snapToGround = true;
    const char* cell = "BossShot";
};
GameObject& AddLobPrefab(LevelFile& level, GameObject& prefabs, const char* name, const LobFlight& flight = {});

// A solid wall standing on the ground at `x`: past the exit, it stops the
// hero that runs on by itself after the level's completion.
void AddEndWall(LevelFile& level, float x, float floorY = GameData::kGroundTop);

// The level's HUD (HudParts.cpp): HudRoot with the prefabs of its icons,
// the coin count in the bundle's font (added to the scene and made the UI
// manager's fallback font) and the pause button, and the screen the level
// shows once completed, its panels under the HUD's UI root. False when the
// font or a class is missing.
enum class LevelEndScreen
{
    // The level's three collectibles and its secret (the areas' levels).
    kCollection,
    // Up to three stars for the time (the timed target levels).
    kTime,
    // None: the level ends otherwise (the boss level's fader).
    kNone,
};
// With `startHint`, a hint panel with that text shows from the level's start
// until the hero's first input (the HUD's StartHintPanel).
bool AddLevelHud(LevelFile& level, GameObject& prefabs, UIManagerComponent* manager, LevelEndScreen end,
                 const char* startHint = nullptr);
