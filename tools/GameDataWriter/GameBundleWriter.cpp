#include "tools/GameDataWriter/GameBundleWriter.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Game/Core.h"
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
#include "Game/Player.h"
#include "Game/World/Enemies.h"
#include "Game/World/Level.h"
#include "Platform/Foundation/PropertyFile.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasShaders.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "tools/GameAssetWriter/GameAssetWriter.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameDataWriter/LevelSprites.h"
#include "tools/GameDataWriter/ResourcesWriter.h"
#include "tools/GameDataWriter/WriterScriptStartup.h"
#include "tools/GameProbe/FrameProbe.h"
#include "tools/GameProbe/GameProbeScriptImage.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"

namespace
{
namespace N = GameNames;
using namespace GameData;

constexpr const char* kSharedAssetsName = "sharedassets0.assets";
// The menus' level grids: three areas of ten levels, and nine bonus levels.
constexpr int32_t kMenuAreas = 3;
constexpr int32_t kAreaLevels = 10;
constexpr int32_t kBonusLevels = 9;
constexpr const char* kBuiltinResourcesName = "orvel default resources";

InputAxis ButtonInput(const char* baseName, const char* positiveKey, const char* negativeKey)
{
    InputAxis entry;
    entry.m_Name = std::string(baseName) + N::kPlayerInputSuffix;
    entry.descriptiveName = baseName;
    entry.positiveButton = positiveKey != nullptr ? KeyCodeFromName(positiveKey) : 0;
    entry.negativeButton = negativeKey != nullptr ? KeyCodeFromName(negativeKey) : 0;
    entry.gravity = 1000.0F;
    entry.sensitivity = 1000.0F;
    entry.snap = true;
    return entry;
}

// A game controller's stick for an input the keys also drive (the input
// reads whichever is pushed further): any joystick's axis, y up.
InputAxis StickInput(const char* baseName, int32_t axis, bool invert)
{
    InputAxis entry;
    entry.m_Name = std::string(baseName) + N::kPlayerInputSuffix;
    entry.descriptiveName = baseName;
    entry.type = InputAxis::kJoystickAxis;
    entry.axis = axis;
    entry.invert = invert;
    entry.dead = 0.19F;
    entry.sensitivity = 1.0F;
    return entry;
}

// A game controller's buttons as the platform reports them, on the
// any-joystick keys: button 0 is its pause button, 4 to 7 the d-pad, 12 to
// 15 the face buttons.
constexpr const char* kControllerPauseButton = "joystick button 0";
constexpr const char* kPadUp = "joystick button 4";
constexpr const char* kPadRight = "joystick button 5";
constexpr const char* kPadDown = "joystick button 6";
constexpr const char* kPadLeft = "joystick button 7";
constexpr const char* kFaceButtonB = "joystick button 13";
constexpr const char* kFaceButtonA = "joystick button 14";
constexpr const char* kFaceButtonX = "joystick button 15";

// The d-pad on one of the engine's own navigation axes, as its keyboard row
// drives it.
InputAxis DirectionPadInput(const char* name, const char* positiveKey, const char* negativeKey)
{
    InputAxis entry;
    entry.m_Name = name;
    entry.positiveButton = KeyCodeFromName(positiveKey);
    entry.negativeButton = KeyCodeFromName(negativeKey);
    entry.gravity = 3.0F;
    entry.sensitivity = 3.0F;
    entry.snap = true;
    return entry;
}

// The engine's own submit takes joystick button 0, but this platform reports
// the controller's pause button there, which is the game's back button: one
// press would go back a screen and press the focused control at once. The
// menus press on the A button instead.
void SubmitOnTheFaceButton(InputManager::Axes& axes)
{
    const int32_t pause = KeyCodeFromName(kControllerPauseButton);
    for (InputAxis& entry : axes)
    {
        if (entry.m_Name != N::kMenuSubmitInput)
            continue;
        for (int32_t* key : {&entry.positiveButton, &entry.negativeButton, &entry.altPositiveButton,
                             &entry.altNegativeButton})
            if (*key == pause)
                *key = KeyCodeFromName(kFaceButtonA);
    }
}

// The global managers at their defaults but for the game's: the scene
// list, the inputs, the script images and the resources.
void AddGlobalManagers(SceneFileWriter& file, const std::vector<const char*>& scenePaths, const GameResources& resources,
                       const GameBundleOptions& options)
{
    const ManagerSlots& slots = GetManagerContext();
    std::vector<Shader*> canvasShaders;
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        if (slots.classIds[slot] == -1)
            continue;
        ::Object* manager = SceneFileWriter::Make(slots.classIds[slot]);
        if (manager == nullptr)
            continue;
        if (manager->GetClassID() == BuildSettings::kClassID)
        {
            std::vector<EngineString> levels;
            for (const char* path : scenePaths)
                levels.emplace_back(path);
            static_cast<BuildSettings*>(manager)->SetLevels(levels);
            // The engine's own version: the player sends the scripts focus changes for such data.
            static_cast<BuildSettings*>(manager)->SetVersion(kDataBehaviourVersionString);
        }
        else if (manager->GetClassID() == InputManager::kClassID)
        {
            // The engine's default inputs stay; the player's five follow them.
            InputManager::Axes& axes = static_cast<InputManager*>(manager)->GetAxes();
            SubmitOnTheFaceButton(axes);
            // An extended controller's d-pad is buttons, not the stick's axes:
            // it walks the menus as well as the hero.
            axes.push_back(DirectionPadInput(N::kHorizontalInput, kPadRight, kPadLeft));
            axes.push_back(DirectionPadInput(N::kVerticalInput, kPadUp, kPadDown));
            axes.push_back(ButtonInput(N::kHorizontalInput, "right", "left"));
            axes.push_back(ButtonInput(N::kVerticalInput, "up", "down"));
            axes.push_back(ButtonInput(N::kJumpInput, "space", nullptr));
            axes.push_back(ButtonInput(N::kMeleeInput, "x", nullptr));
            axes.push_back(ButtonInput(N::kShootInput, "z", nullptr));
            axes.push_back(StickInput(N::kHorizontalInput, 0, false));
            axes.push_back(StickInput(N::kVerticalInput, 1, true));
            // A controller's face buttons: A jumps, X strikes, B shoots, and
            // its d-pad moves the hero beside the stick.
            axes.push_back(ButtonInput(N::kJumpInput, kFaceButtonA, nullptr));
            axes.push_back(ButtonInput(N::kMeleeInput, kFaceButtonX, nullptr));
            axes.push_back(ButtonInput(N::kShootInput, kFaceButtonB, nullptr));
            axes.push_back(ButtonInput(N::kHorizontalInput, kPadRight, kPadLeft));
            axes.push_back(ButtonInput(N::kVerticalInput, kPadUp, kPadDown));
            // The menus' and the intro's.
            // The intro skips on s, return or space (each an entry of the one input).
            axes.push_back(ButtonInput(N::kSkipInput, "s", nullptr));
            axes.push_back(ButtonInput(N::kSkipInput, "return", nullptr));
            axes.push_back(ButtonInput(N::kSkipInput, "space", nullptr));
            // A controller alone has no tap for the story pages: its A button skips them.
            axes.push_back(ButtonInput(N::kSkipInput, kFaceButtonA, nullptr));
            axes.push_back(ButtonInput(N::kConfirmInput, "return", nullptr));
            // The title's start prompt takes no controller focus: A starts.
            axes.push_back(ButtonInput(N::kConfirmInput, kFaceButtonA, nullptr));
            axes.push_back(ButtonInput(N::kBackInput, "escape", nullptr));
            // A game controller's pause button, which the platform reports as
            // button 0 of its joystick (and of any joystick): it pauses and
            // resumes a level and goes back a screen in the menus.
            axes.push_back(ButtonInput(N::kBackInput, kControllerPauseButton, nullptr));
        }
        else if (manager->GetClassID() == ResourceManager::kClassID)
            resources.FillManager(*static_cast<ResourceManager*>(manager), file, kSharedAssetsName);
        else if (manager->GetClassID() == PlayerSettings::kClassID)
        {
            // The game is played in landscape from its first frame, so the
            // HUD's screen anchors are measured on the landscape screen.
            static_cast<PlayerSettings*>(manager)->SetDefaultScreenOrientation(PlayerSettings::kLandscapeLeft);
            static_cast<PlayerSettings*>(manager)->SetTargetIOSGraphics(options.targetGraphics);
            // The name the player's window shows.
            static_cast<PlayerSettings*>(manager)->SetProductName("Orvel");
        }
        else if (manager->GetClassID() == ScriptMapper::kClassID)
        {
            // The canvas's default shaders have no built-in resource row: the
            // bundle carries them, found by name through the mapper.
            canvasShaders = MakeCanvasShadersFor(*static_cast<ScriptMapper*>(manager));
            if (options.terrainCheck)
            {
                const std::vector<Shader*> terrain = MakeTerrainCheckShadersFor(*static_cast<ScriptMapper*>(manager));
                canvasShaders.insert(canvasShaders.end(), terrain.begin(), terrain.end());
            }
        }
        else if (manager->GetClassID() == QualitySettings::kClassID && options.antiAliasing >= 0)
            static_cast<QualitySettings*>(manager)->SetCurrentAntiAliasing(options.antiAliasing);
        else if (manager->GetClassID() == DurnexManager::kClassID)
        {
            int count = 0;
            const char* const* images = WriterScriptStartup::ImageNames(count);
            for (int i = 0; i < count; ++i)
                static_cast<DurnexManager*>(manager)->GetAssemblyNames().push_back(images[i]);
        }
        file.Keep(*manager);
        file.AddAt(slot + 1, *manager);
    }
    file.ContinueAt(kFirstLevelManagerSlot + 1);
    for (Shader* shader : canvasShaders)
        file.Add(file.Keep(*shader));
}


bool WriteSpriteSheet(const std::string& path)
{
    const SpriteSheetRequest request = LevelSprites::SheetRequest();
    SpriteSheet sheet;
    std::string error;
    ORVEL_GUARD(!(!WriteSpriteSheet(request, sheet, error) || !WriteAssetFile(path, sheet.png, error)),
                FormatString("The level's sprite sheet cannot be written: %s", error.c_str()), false);
    return true;
}

bool WriteBundleInfo(const std::string& bundle)
{
    PropertyDictionary info;
    info["BundleIdentifier"] = PropertyValue::String("com.orvel.game");
    info["UISupportedInterfaceOrientations"] =
        PropertyValue::StringList({"UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"});
    std::string error;
    if (WriteFileAtomically(bundle + "/Info.prefs", EncodePropertyDictionary(info), error))
        return true;
    ErrorString(FormatString("%s/Info.prefs cannot be written: %s", bundle.c_str(), error.c_str()));
    return false;
}
} // namespace

bool WriteGameBundle(const std::string& bundle, const GameBundleOptions& options)
{
    const std::string data = bundle + "/Data";
    ORVEL_GUARD(CreateDirectoryRecursive(data), FormatString("The bundle's folder %s cannot be made", data.c_str()),
                false);
    RegisterGameTagsAndLayers();
    struct SceneEntry
    {
        std::string path;
        std::function<bool(LevelFile&, const GameBundleOptions&)> add;
    };
    std::vector<SceneEntry> scenes = {{kStartupScenePath, &AddStartupScene},
                                      {kIntroScenePath, &AddIntroScene},
                                      {kMainMenuScenePath, &AddMainMenuScene},
                                      {kFirstAreaLevelPath, &AddFirstAreaLevel},
                                      {kFirstAreaTimedLevelPath, &AddFirstAreaTimedLevel}};
    // Every other level the menus number and the results lead to, in the
    // order a run plays them: areas 1 to 3 up to level 10, area 4's two
    // levels before the boss's, the boss level and the ending, then the
    // bonus grid's levels.
    auto addPlanned = [&scenes](int32_t area, int32_t number) {
        const AreaLevelPlan plan{area, number};
        scenes.push_back({"Assets/Scenes/" + AreaLevelName(plan) + ".scene",
                          [plan](LevelFile& level, const GameBundleOptions& options) { return AddAreaLevel(level, options, plan); }});
    };
    for (int32_t area = 1; area <= kMenuAreas; ++area)
        for (int32_t number = area == 1 ? 3 : 1; number <= kAreaLevels; ++number)
            addPlanned(area, number);
    addPlanned(4, 1);
    addPlanned(4, 2);
    scenes.push_back({kFourthAreaLevelPath, &AddFourthAreaLevel});
    scenes.push_back({kEndingScenePath, &AddEndingScene});
    for (int32_t number = 1; number <= kBonusLevels; ++number)
        addPlanned(0, number);
    if (options.spriteBlendCheck)
        scenes.insert(scenes.begin(), SceneEntry{kSpriteBlendScenePath, &AddSpriteBlendScene});
    if (options.canvasCheck)
        scenes.insert(scenes.begin(), SceneEntry{kCanvasCheckScenePath, &AddCanvasCheckScene});
    if (options.terrainCheck)
        scenes.insert(scenes.begin(), SceneEntry{kTerrainCheckScenePath, &AddTerrainCheckScene});
    if (options.eventCheck)
        scenes.insert(scenes.begin(), SceneEntry{kEventCheckScenePath, &AddEventCheckScene});
    if (options.controlsCheck)
        scenes.insert(scenes.begin(), SceneEntry{kControlsCheckScenePath, &AddControlsCheckScene});
    if (options.layoutCheck)
        scenes.insert(scenes.begin(), SceneEntry{kLayoutCheckScenePath, &AddLayoutCheckScene});
    if (options.inputFieldCheck)
        scenes.insert(scenes.begin(), SceneEntry{kInputFieldCheckScenePath, &AddInputFieldCheckScene});
    // The scene the player starts in moves to the front; the others keep their order.
    const std::string startPath = options.firstAreaFirst ? std::string(kFirstAreaLevelPath)
                                  : options.startScene.empty() ? std::string()
                                                               : "Assets/Scenes/" + options.startScene + ".scene";
    if (!startPath.empty())
    {
        auto start = std::find_if(scenes.begin(), scenes.end(), [&](const SceneEntry& scene) { return startPath == scene.path; });
        ORVEL_GUARD(start != scenes.end(), FormatString("The bundle has no scene %s to start in", startPath.c_str()),
                    false);
        std::rotate(scenes.begin(), start, start + 1);
    }
    std::vector<const char*> paths;
    for (const SceneEntry& scene : scenes)
        paths.push_back(scene.path.c_str());
    // Made first: the global managers refer to them, and they are written after the scenes.
    GameResources resources;
    bool written = resources.Make();
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        // The first scene is stored beside the global managers; scene i
        // after it in "level<i - 1>".
        LevelFile level;
        level.ShareAssetsWith(resources.File(), kSharedAssetsName);
        if (i == 0)
            AddGlobalManagers(level.Scene(), paths, resources, options);
        const bool made = scenes[i].add(level, options);
        if (options.scriptsDisabled)
            level.DisableScripts();
        for (const char* className : {"RenderSettings", "LightmapSettings"})
            if (::Object* manager = SceneFileWriter::Make(ClassNameToId(className)))
                level.Scene().Add(level.Scene().Keep(*manager));
        const std::string file = i == 0 ? std::string(kGlobalManagersPath) : FormatString("level%d", static_cast<int>(i - 1));
        written = made && level.Write(data + "/" + file) && written;
    }
    written = resources.Write(data + "/" + kSharedAssetsName) && written;
    written = WriteBuiltinResourcesFile(data + "/" + kBuiltinResourcesName) && written;
    written = WriteSpriteSheet(data + "/" + kLevelSpriteSheetFile) && written;
    written = WriteBundleInfo(bundle) && written;
    return written;
}
