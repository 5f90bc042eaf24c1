#include "tools/GameDataWriter/GameScenes.h"
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "Game/Core/CameraFollow.h"
#include "Game/Core/EffectPool.h"
#include "Game/Core/TouchActionButtons.h"
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus/IntroScene.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/MenuScreens.h"
#include "Game/Player/RaycastMover2D.h"
#include "Game/Player/SpriteAnimator.h"
#include "Game/Player/WeaponUpgrades.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Game/World/Enemies/HitPoints.h"
#include "Game/World/Enemies/PatrolMovers.h"
#include "Game/World/Level/LevelFlow.h"
#include "Game/World/Level/Pickups.h"
#include "Platform/Foundation/PropertyFile.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/GlobalManagerLoading.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Files/Directory.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "ScriptAPI/Transform.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "tools/GameAssetWriter/GameAssetWriter.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameDataWriter/LevelSprites.h"
#include "tools/GameDataWriter/WriterScriptStartup.h"
#include "tools/GameProbe/FrameProbe.h"
#include "tools/GameProbe/GameProbeScriptImage.h"
#include "tools/SerializedFileWriter/SceneFileWriter.h"


namespace N = GameNames;
using namespace GameData;

// The managers' holder the menus' singletons move under, the UI root and an
// orthographic UI camera of half-height 3.84 (a 1136 x 640 screen shows 83.3
// pixels per unit) that sees the touch buttons' layer, with the kit's UI
// manager ray casting through it.
void AddMenuStage(LevelFile& level)
{
    level.Object("Managers", 0.0F, 0.0F, 0, N::kManagersTag);
    level.Object("UI Root", 0.0F, 0.0F, 0, N::kUIRootTag);
    GameObject& eye = level.Object("UI Camera", 0.0F, 0.0F, 0, N::kUICameraTag);
    eye.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, -10.0F));
    auto& camera = level.Scene().AddComponent<Camera>(eye);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.84F);
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    camera.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F));
    camera.SetEnabled(true);
    GameObject& ui = level.Object("UI", 0.0F, 0.0F);
    level.Script(ui, kTouchUIImageName, "UIManager");
    level.Script(ui, kGameImageName, "UiCameraBinder");
}

// Startup: the loader alone, which asks for the intro or the menu.
bool AddStartupScene(LevelFile& level, const GameBundleOptions& options)
{
    GameObject& startup = level.Object("Startup", 0.0F, 0.0F);
    level.Script(startup, kGameImageName, "StartupLoader");
    AddProbe(level, options);
    return !level.Failed();
}

// Intro: the intro's panel, corner, title and fade templates, and the skip
// button (a kit button with the intro's skip script) filling the screen's
// centre, 2 by 2 units, under the UI camera.
bool AddIntroScene(LevelFile& level, const GameBundleOptions& options)
{
    AddMenuStage(level);
    GameObject& holder = level.Object("Intro", 0.0F, 0.0F);
    auto* intro = level.Script<IntroScene>(holder, kGameImageName, "IntroScene");
    GameObject& panel = Template(level, "IntroPanel");
    level.Script(panel, kTouchUIImageName, "Panel");
    GameObject& fade = Template(level, "Fade");
    level.Scene().AddComponent<SpriteRenderer>(fade);
    GameObject& corner = Template(level, "SkipCorner");
    GameObject& title = Template(level, "Title");
    if (intro != nullptr)
    {
        using G = OrvelEngine::GameObject;
        intro->panelPrefab = LevelFile::ScriptOf<G>(panel);
        intro->cornerPrefab = LevelFile::ScriptOf<G>(corner);
        intro->topLeftPrefab = LevelFile::ScriptOf<G>(title);
        intro->fadePrefab = LevelFile::ScriptOf<G>(fade);
    }
    GameObject& skip = level.Object(kIntroSkipButtonName, 0.0F, 0.0F, kTouchButtonsLayer);
    auto& box = level.Scene().AddComponent<BoxCollider>(skip);
    box.SetSize(Vector3f(kIntroSkipButtonSize, kIntroSkipButtonSize, 0.2F));
    box.SetIsTrigger(true);
    level.Script(skip, kTouchUIImageName, "Button");
    level.Script(skip, kGameImageName, "IntroSkipButton");
    AddProbe(level, options);
    return !level.Failed();
}

// MainMenu: the navigator and the director, every prefab slot of the
// director on one template carrying the scripts any slot needs, so the
// director builds all its screens (placeholders without sprites or texts).
bool AddMainMenuScene(LevelFile& level, const GameBundleOptions& options)
{
    AddMenuStage(level);
    GameObject& menu = level.Object("Menu", 0.0F, 0.0F);
    level.Script(menu, kGameImageName, "SceneNavigator");
    auto* director = level.Script<MenuDirector>(menu, kGameImageName, "MenuDirector");
    GameObject& element = Template(level, "Element");
    for (const char* script : {"NavNode", "LevelButton", "AreaButton", "BonusLevelButton", "LockedBonusButton"})
        level.Script(element, kGameImageName, script);
    if (auto* purchase = level.Script<UpgradePurchaseScreen>(element, kGameImageName, "UpgradePurchaseScreen"))
        purchase->upgradeViews = Durnex::Array<Durnex::Ref<OrvelEngine::GameObject>>::New(10);
    level.Script(element, kTouchUIImageName, "BitmapText");
    if (director != nullptr)
    {
        const auto prefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(element);
#define MENU_SCENE_FILL(name) director->name = prefab;
        MENU_DIRECTOR_PREFABS_A(MENU_SCENE_FILL)
        MENU_DIRECTOR_PREFABS_B(MENU_SCENE_FILL)
        MENU_DIRECTOR_PREFABS_C(MENU_SCENE_FILL)
#undef MENU_SCENE_FILL
        director->areaScreenPrefabs = MenuDirector::Prefabs::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*director->areaScreenPrefabs)[i] = prefab;
        for (int32_t i = 0; i < 10; ++i)
        {
            (*director->upgradeEntryPrefabs)[i] = prefab;
            (*director->upgradeViewPrefabs)[i] = prefab;
        }
    }
    AddProbe(level, options);
    return !level.Failed();
}
