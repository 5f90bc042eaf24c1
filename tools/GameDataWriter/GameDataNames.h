#pragma once
#include <array>
// The game bundle's tags, layers and scene paths. Tag and layer names are
// the game's own (Game/GameNames.h); the layers the hero's body and the
// enemies cast against carry the names below, which only the data uses.
#include <cstdint>
#include "Runtime/BaseObject/Managers.h"

namespace GameData
{
// The hero's own layer: outside both of its body's masks.
constexpr int32_t kHeroLayer = 8;
constexpr const char* kHeroLayerName = "Hero";
// Solid ground and walls.
constexpr int32_t kGroundLayer = 9;
constexpr const char* kGroundLayerName = "Ground";
// Ledges that hold the hero up only from above.
constexpr int32_t kOneWayLayer = 10;
constexpr const char* kOneWayLayerName = "OneWay";
// What the hero's attacks hit (GameNames::kHitTargetLayer).
constexpr int32_t kHitTargetLayer = 11;
// The touch controls' boxes (GameNames::kTouchButtonsLayer).
constexpr int32_t kTouchButtonsLayer = 12;

// The game's tags, numbered from the first user tag in this order ("Player"
// is the engine's own, kPlayerTag).
const char* const* TagNames(int& count);
// The tag number of a game tag name (the bundle's numbering).
uint32_t TagOf(const char* name);

// Registers the game's tags and layers in the process-wide tables, from
// which the tag manager writes them.
void RegisterGameTagsAndLayers();

// Scene paths as the build settings store them.
constexpr const char* kStartupScenePath = "Assets/Scenes/Startup.scene";
constexpr const char* kIntroScenePath = "Assets/Scenes/Intro.scene";
constexpr const char* kMainMenuScenePath = "Assets/Scenes/MainMenu.scene";
constexpr const char* kFirstAreaLevelPath = "Assets/Scenes/FirstArea_1.scene";
constexpr const char* kFirstAreaTimedLevelPath = "Assets/Scenes/FirstArea_2.scene";
// The boss level is its area's third: level scenes are area + "_" + number.
constexpr const char* kFourthAreaLevelPath = "Assets/Scenes/FourthArea_3.scene";
constexpr const char* kEndingScenePath = "Assets/Scenes/Ending.scene";
// The check scene of blended sprites (only with --sprite-blend-check) and
// its half-transparent cell of the level sheet.
constexpr const char* kSpriteBlendScenePath = "Assets/Scenes/SpriteBlendCheck.scene";
constexpr const char* kSpriteBlendVeilCell = "Veil";
// The check scene of the canvas graphics (only with --canvas-check).
constexpr const char* kCanvasCheckScenePath = "Assets/Scenes/CanvasCheck.scene";
// The check scene of a terrain (only with --terrain-check) and the colour
// of its one splat layer.
constexpr const char* kTerrainCheckScenePath = "Assets/Scenes/TerrainCheck.scene";
constexpr uint8_t kTerrainCheckColour[4] = {40, 160, 60, 255};
// The check scene of the canvas UI's events (only with --event-check).
constexpr const char* kEventCheckScenePath = "Assets/Scenes/EventCheck.scene";
// The check scene of the canvas UI's controls (only with --controls-check).
constexpr const char* kControlsCheckScenePath = "Assets/Scenes/ControlsCheck.scene";
// The check scene of the input field (only with --input-field-check).
constexpr const char* kInputFieldCheckScenePath = "Assets/Scenes/InputFieldCheck.scene";
// The check scene of the canvas layout (only with --layout-check), and its
// column: 20 rows of 16 units, 6 apart, inside the padding, on a canvas
// scaled to 800 x 600 by the geometric mean of the two screen ratios.
constexpr const char* kLayoutCheckScenePath = "Assets/Scenes/LayoutCheck.scene";
namespace LayoutCheck
{
constexpr float kReferenceWidth = 800.0F;
constexpr float kReferenceHeight = 600.0F;
constexpr float kBlend = 0.5F;
constexpr int kRows = 20;
constexpr float kRowHeight = 16.0F;
constexpr float kSpacing = 6.0F;
constexpr int kPadLeft = 10, kPadRight = 14, kPadTop = 12, kPadBottom = 6;
// Row i's colour, each channel a whole byte.
inline std::array<uint8_t, 3> RowColour(int i)
{
    return {static_cast<uint8_t>(40 + 10 * i), static_cast<uint8_t>(220 - 9 * i), static_cast<uint8_t>(90 + 3 * i)};
}
} // namespace LayoutCheck
} // namespace GameData
