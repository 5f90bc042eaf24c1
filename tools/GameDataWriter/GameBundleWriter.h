#pragma once
// Writes the game's bundle: Info.prefs and the "Data" folder with every
// global manager of the player's classes (the tag manager with the game's
// tags and layers, the input manager with the five "_P1" inputs, the build
// settings with the scene list, the script manager over the game's images),
// the first scene beside them and the others in "level0" ... (the start-up,
// intro and menu scenes, the level "FirstArea_1" and the timed level
// "FirstArea_2", or the start scene the options name first), the shared
// assets (the resources the scripts load by path, ResourcesWriter, and the
// sprite sheet, font page and clips every scene refers to there, made once)
// and the built-in resources, and the level's sprite sheet. Run by the build; the
// engine and the script images must run (WriterScriptStartup). The same
// options give the same bytes on every run.
#include <string>

struct GameBundleOptions
{
    // Adds a "Probe" object with the probe image's FrameProbe to the level
    // (test data only), logging every `probeInterval` frames.
    bool probe = false;
    int probeInterval = 10;
    // Puts FirstArea_1 first in the scene list (the player starts in the
    // level); otherwise the list starts with the start-up scene.
    bool firstAreaFirst = false;
    // Puts the named scene (e.g. "FirstArea_2") first in the scene list,
    // the others after it in their order; empty: the list as it stands.
    // A name the bundle lacks writes nothing.
    std::string startScene;
    // Writes every script component disabled (the game's, the kit's and the
    // probe's): the engine alone plays the scenes. Only for measuring what
    // the scripts cost; such a bundle is no game.
    bool scriptsDisabled = false;
    // The player settings' "targetIOSGraphics": the highest rendering API
    // the player may choose (2 OpenGL ES 2.0, 3 OpenGL ES 3.0), -1 no limit.
    int targetGraphics = -1;
    // Puts the check scene of blended sprites first: an opaque sprite with
    // a half-transparent one over its middle (test data only).
    bool spriteBlendCheck = false;
    // Puts the check scene of the canvas graphics first: a nine-sliced
    // image, a raw image and a shadowed text on an overlay canvas (test
    // data only).
    bool canvasCheck = false;
    // Puts the check scene of a terrain first: a flat terrain of one splat
    // layer under a camera looking down (test data only).
    bool terrainCheck = false;
    // Puts the check scene of the canvas UI's events first: a button image
    // whose click hides a lamp image (test data only).
    bool eventCheck = false;
    // Puts the check scene of the canvas UI's controls first: a button whose
    // click hides a panel and a scroll view with a scrollbar (test data only).
    bool controlsCheck = false;
    // Puts the check scene of the canvas layout first: a column of rows under
    // a screen-relative canvas scaler (test data only).
    bool layoutCheck = false;
    // Puts the check scene of the input field first: a field with a
    // placeholder whose submitted text the probe logs (test data only).
    bool inputFieldCheck = false;
    // The current quality level's multisample count for the screen; -1
    // keeps the default.
    int antiAliasing = -1;
};

// False, with a logged error, when a file cannot be written or a game class
// the level names is missing from its image.
bool WriteGameBundle(const std::string& bundle, const GameBundleOptions& options);

// The level's layout, shared by the writer and the tests that play it.
namespace GameData
{
// The hero drops from its spawn point onto the ground's top.
constexpr float kHeroSpawnX = -6.0F;
constexpr float kHeroSpawnY = 2.0F;
constexpr float kHeroHeight = 1.0F;
constexpr float kGroundTop = 0.0F;
// The level bounds' corners.
constexpr float kLevelMinX = -12.0F;
constexpr float kLevelMinY = -6.0F;
constexpr float kLevelMaxX = 32.0F;
constexpr float kLevelMaxY = 14.0F;
// The intro's skip button: a square of this side at the screen's centre.
constexpr const char* kIntroSkipButtonName = "SkipButton";
// The intro's skip button in the UI camera's lower right corner (1136 x 640
// pixels at half-height 3.84), in front of the story's pages, which step on
// at a tap on the square of kStoryStepButtonSize at the view's centre.
constexpr float kIntroSkipButtonX = 5.6F;
constexpr float kIntroSkipButtonY = -3.2F;
constexpr float kIntroSkipButtonWidth = 1.8F;
constexpr float kIntroSkipButtonHeight = 0.9F;
// The story's pages, "StoryPage_1" ... "StoryPage_4", each behind the one before.
constexpr const char* kStoryPageStem = "StoryPage";
constexpr int32_t kStoryPageCount = 4;
constexpr float kStoryPageDepth = 0.1F;
constexpr float kStoryStepButtonSize = 6.0F;
// The name of the level's sprite sheet inside the data folder.
constexpr const char* kLevelSpriteSheetFile = "FirstArea_1.sprites.png";
} // namespace GameData
