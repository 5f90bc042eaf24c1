// The player's launch with its script start: a bundle whose script manager
// lists the engine's image and the player's, started through the engine's
// entry points as the shell starts it. The manager opens each listed image
// and finds its classes there; without the player's start only the
// engine's image opens.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Classes/PlayerScripts/PlayerScriptImages.h"
#include "Game/GameScriptImage.h"
#include "GameServices/GameServicesScriptImage.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Misc/TestSupport/FakeGfxDevice.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/DataFolderWriter/DataFolderWriter.h"
#include "tools/GameProbe/GameProbeScriptImage.h"

namespace
{
// Each image the player declares, with one class a scene may name from it.
struct PlayerImage
{
    const char* image;
    const char* nameSpace;
    const char* className;
};
// Row order matters: WriteBundle lists the engine's image and then these rows, so row 0 is
// assembly 1 and row 4 is assembly 5. Only the first image keeps its classes in a namespace.
const PlayerImage kPlayerImages[] = {
    {kScriptUIImageName, kScriptUINamespace, "Mask"},
    {kTouchUIImageName, "", "ActionButton"},
    {kGameServicesImageName, "", "AchievementReporter"},
    {kGameImageName, "", "PlayerController"},
    {kGameProbeImageName, "", "FrameProbe"},
};

// The add-component menu entry each component of the two UI images shows.
struct MenuEntry
{
    const char* image;
    // The class name alone does not identify a component: both images have a "Slider", so the
    // lookup needs the image as well.
    const char* className;
    const char* path;
    int32_t order;
};
// The expected values are written out because they cannot be derived from the class name:
// UIEventRouter shows as "Event/Event System" and UIButton as "UI/Button". An order of 0 is
// checked like the others.
const MenuEntry kMenuEntries[] = {
    {kTouchUIImageName, "ScreenPlacement", "Kito GUI/Utility/Kito Screen Placement", 0},
    {kTouchUIImageName, "UIManager", "Kito GUI/Management/UI Manager", 0},
    {kTouchUIImageName, "PanelManager", "Kito GUI/Management/Panel Manager", 0},
    {kTouchUIImageName, "Panel", "Kito GUI/Panels/Panel", 0},
    {kTouchUIImageName, "InteractivePanel", "Kito GUI/Panels/Interactive Panel", 0},
    {kTouchUIImageName, "BiStateInteractivePanel", "Kito GUI/Panels/Bi-State Interactive Panel", 0},
    {kTouchUIImageName, "VirtualScreen", "Kito GUI/Controls/Virtual Screen", 0},
    {kTouchUIImageName, "Button", "Kito GUI/Controls/Button", 0},
    {kTouchUIImageName, "ActionButton", "Kito GUI/Controls/Action Button", 0},
    {kTouchUIImageName, "ChangePanelButton", "Kito GUI/Controls/Change Panel Button", 0},
    {kTouchUIImageName, "LoadSceneButton", "Kito GUI/Controls/Load Scene Button", 0},
    {kTouchUIImageName, "WeblinkButton", "Kito GUI/Controls/Weblink Button", 0},
    {kTouchUIImageName, "RadioButton", "Kito GUI/Controls/Radio Button", 0},
    {kTouchUIImageName, "PanelTab", "Kito GUI/Controls/Panel Tab", 0},
    {kTouchUIImageName, "ScrollList", "Kito GUI/Controls/Scroll List", 0},
    {kTouchUIImageName, "ListItem", "Kito GUI/Controls/List Item", 0},
    {kTouchUIImageName, "ListButton", "Kito GUI/Controls/List Button", 0},
    {kTouchUIImageName, "ProgressBar", "Kito GUI/Controls/Progress Bar", 0},
    {kTouchUIImageName, "Slider", "Kito GUI/Controls/Slider", 0},
    {kTouchUIImageName, "ToggleButton", "Kito GUI/Controls/Toggle Button", 0},
    {kTouchUIImageName, "ListItemContainer", "Kito GUI/Controls/List Item Container", 0},
    {kTouchUIImageName, "Button3D", "Kito GUI/Controls/3D Button", 0},
    {kTouchUIImageName, "RadioButton3D", "Kito GUI/Controls/3D Radio Button", 0},
    {kTouchUIImageName, "ToggleButton3D", "Kito GUI/Controls/3D Toggle Button", 0},
    {kTouchUIImageName, "UITextField", "Kito GUI/Controls/Text Field", 0},
    {kScriptUIImageName, "UIEventRouter", "Event/Event System", 0},
    {kScriptUIImageName, "StandaloneInputModule", "Event/Standalone Input Module", 0},
    {kScriptUIImageName, "TouchInputModule", "Event/Touch Input Module", 0},
    {kScriptUIImageName, "PhysicsRaycaster", "Event/Physics Raycaster", 0},
    {kScriptUIImageName, "Physics2DRaycaster", "Event/Physics 2D Raycaster", 0},
    {kScriptUIImageName, "GraphicRaycaster", "Event/Graphic Raycaster", 0},
    {kScriptUIImageName, "EventTrigger", "Event/Event Trigger", 0},
    {kScriptUIImageName, "Image", "UI/Image", 0},
    {kScriptUIImageName, "RawImage", "UI/Raw Image", 12},
    {kScriptUIImageName, "Text", "UI/Text", 0},
    {kScriptUIImageName, "Mask", "UI/Mask", 0},
    {kScriptUIImageName, "Selectable", "UI/Selectable", 0},
    {kScriptUIImageName, "UIButton", "UI/Button", 0},
    {kScriptUIImageName, "Toggle", "UI/Toggle", 0},
    {kScriptUIImageName, "ToggleGroup", "UI/Toggle Group", 0},
    {kScriptUIImageName, "Slider", "UI/Slider", 0},
    {kScriptUIImageName, "InputField", "UI/Input Field", 31},
    {kScriptUIImageName, "Scrollbar", "UI/Scrollbar", 32},
    {kScriptUIImageName, "ScrollRect", "UI/Scroll Rect", 33},
    {kScriptUIImageName, "Shadow", "UI/Effects/Shadow", 0},
    {kScriptUIImageName, "Outline", "UI/Effects/Outline", 0},
    {kScriptUIImageName, "PositionAsUV1", "UI/Effects/Position As UV1", 0},
    {kScriptUIImageName, "HorizontalLayoutGroup", "Layout/Horizontal Layout Group", 0},
    {kScriptUIImageName, "VerticalLayoutGroup", "Layout/Vertical Layout Group", 0},
    {kScriptUIImageName, "GridLayoutGroup", "Layout/Grid Layout Group", 0},
    {kScriptUIImageName, "LayoutElement", "Layout/Layout Element", 0},
    {kScriptUIImageName, "ContentSizeFitter", "Layout/Content Size Fitter", 0},
    {kScriptUIImageName, "AspectRatioFitter", "Layout/Aspect Ratio Fitter", 0},
    {kScriptUIImageName, "CanvasScaler", "Layout/Canvas Scaler", 0},
};

// Each test passes through two engine lives: SetUp brings the engine up just to write a bundle and
// shuts it down, then Launch starts it again from that bundle. TearDown ends the second life and
// takes back the process-wide hooks.
class PlayerScriptImagesTest : public ::testing::Test
{
protected:
    static constexpr const char* kProgramArguments[] = {"player"};

    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle.File("Data")));
        WriteBundle();
    }

    void TearDown() override
    {
        // A test that failed before its engine start, or stopped the player itself, has nothing
        // left to stop.
        if (m_Launched)
            StopPlayer();
        // The starter outlives the fixture, so a test that installed the player's start would
        // otherwise pass it on to the next one.
        SetScriptRuntimeStarter(nullptr);
        engine_test::FakeGfxDevice::RemoveFactory();
    }

    // One scene; the script manager lists "OrvelEngine.dll" first, then the
    // player's images, as the game's bundle does.
    void WriteBundle()
    {
        // Writing the data folder works on real engine objects, so classes, messages and manager
        // slots are set up first, in this order.
        RuntimeInitialize();
        RegisterPlayerClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        {
            DataFolderDescription description;
            DataFolderScene first;
            first.path = "Assets/Scenes/Title.scene";
            first.gameObjects = {{"Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {}, true}};
            description.scenes = {first};
            // The callback receives a manager as a plain Object; the cast picks out the script
            // manager and leaves any other untouched.
            description.prepareGlobalManager = [](Object& manager) {
                auto* scripts = dynamic_cast<DurnexManager*>(&manager);
                if (scripts == nullptr)
                    return;
                // Being pushed first gives the engine's image index 0, which the tests rely on
                // when they read a player image at its row plus one.
                scripts->GetAssemblyNames().push_back(kEngineScriptImageFileName);
                for (const PlayerImage& row : kPlayerImages)
                    scripts->GetAssemblyNames().push_back(row.image);
            };
            const TestSupport::LogCapture writing;
            // A failed write is recorded without leaving the function, so the engine is still shut
            // down below.
            EXPECT_TRUE(WriteDataFolder(m_Bundle.File("Data"), description));
        }
        // The launch must start from nothing, so this first engine life ends here, after the
        // description and the log capture have gone out of scope.
        ShutdownEngine();
    }

    // The shell's launch steps on the stand-in graphics device: the command
    // line, the engine without graphics (the script start), graphics (the
    // bundle's other global managers, the script manager among them) and
    // the first scene.
    void Launch()
    {
        const TestSupport::LogCapture launching;
        EngineSetCommandLine(1, kProgramArguments);
        // Every engine start hands the script start the engine image's
        // registration.
        ASSERT_EQ(GetEngineScriptImageRegistration(), &RegisterEngineScriptImage);
        EngineStartWithoutGraphics(m_Bundle.Path().c_str());
        // Set as soon as the engine has started, so TearDown stops the player even if a later
        // launch step or check fails.
        m_Launched = true;
        // The factory has to be in place before graphics start, which is when the device is
        // needed.
        engine_test::FakeGfxDevice::InstallFactory();
        EngineStartGraphics();
        EngineLoadFirstScene();
    }

    // Ends the player first, then the graphics device, then the runtime beneath them. Being static
    // it cannot clear m_Launched; a test that calls it must do so, or TearDown would stop the
    // player a second time.
    static void StopPlayer()
    {
        const TestSupport::LogCapture stopping;
        ShutdownPlayer(true, true);
        engine_test::FakeGfxDevice::DestroyActive();
        ShutdownRuntime();
    }

    // Null stands both for a missing manager and for a listed image that did not open, so tests
    // check the manager first.
    static ScriptImage ListedImage(int32_t index)
    {
        const DurnexManager* manager = DurnexManagerInstance();
        return manager != nullptr ? manager->AssemblyImageAt(index) : nullptr;
    }

    TestSupport::TempDirectory m_Bundle{"player-script-images"};
    bool m_Launched = false;
};

TEST_F(PlayerScriptImagesTest, PlayerLaunchOpensEveryImageTheBundleListsWithItsClasses)
{
    InstallPlayerScriptImages();
    // A fatal failure inside Launch returns only from Launch; this wrapper ends the test as well,
    // before it uses a half-started engine.
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(DurnexManagerInstance(), nullptr);
    // Five player rows and the engine's image make six.
    ASSERT_EQ(DurnexManagerInstance()->GetAssemblyImages().size(), std::size(kPlayerImages) + 1);
    ScriptImage engine = ListedImage(0);
    ASSERT_NE(engine, nullptr);
    EXPECT_STREQ(ScriptImageName(engine), kEngineScriptImageFileName);
    EXPECT_EQ(GetEngineScriptImage(), engine);
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(kPlayerImages)); ++index)
    {
        const PlayerImage& row = kPlayerImages[index];
        // Names the image in any failure of this pass, since the checks are the same for each row.
        SCOPED_TRACE(row.image);
        ScriptImage image = ListedImage(index + 1);
        ASSERT_NE(image, nullptr);
        EXPECT_STREQ(ScriptImageName(image), row.image);
        ScriptClass klass = FindScriptClassInImage(image, row.nameSpace, row.className);
        ASSERT_NE(klass, nullptr) << row.className;
        // The class must belong to the image it was looked up in, not merely be reachable through
        // it.
        EXPECT_EQ(ScriptClassImage(klass), image);
        // A scene's script names the class; the manager finds it among its
        // images.
        EXPECT_EQ(DurnexManagerInstance()->FindClassInAssemblies(row.image, row.nameSpace, row.className), klass);
    }
}

TEST_F(PlayerScriptImagesTest, EngineStartAloneOpensOnlyTheEngineImage)
{
    // With no starter set, the engine's own start runs. The bundle still lists all six images, so
    // the missing ones come from the start and not from the data.
    SetScriptRuntimeStarter(nullptr);
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(DurnexManagerInstance(), nullptr);
    EXPECT_NE(ListedImage(0), nullptr);
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(kPlayerImages)); ++index)
        EXPECT_EQ(ListedImage(index + 1), nullptr) << kPlayerImages[index].image;
}

TEST_F(PlayerScriptImagesTest, PlayerStartDeclaresItsImagesAgainAfterARestart)
{
    // A second launch in the same process starts the runtime from nothing:
    // the player's start declares its images for that run too.
    InstallPlayerScriptImages();
    ASSERT_NO_FATAL_FAILURE(Launch());
    // Shows that the first launch did open a player image, so the checks after the second launch
    // are about a true restart.
    ASSERT_NE(ListedImage(1), nullptr);
    StopPlayer();
    // If the steps below fail before the second start, TearDown must not stop the player again.
    m_Launched = false;
    WriteBundle();
    // The player's start is not installed again: the starter set before the first launch is still
    // in place and runs a second time.
    ASSERT_NO_FATAL_FAILURE(Launch());
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(kPlayerImages)); ++index)
        EXPECT_NE(ListedImage(index + 1), nullptr) << kPlayerImages[index].image;
}
// Each UI component names its own menu entry (a derived class does not pass
// its base's on), read through reflection as script code reads it.
TEST_F(PlayerScriptImagesTest, UIComponentsCarryTheirMenuPathAndOrder)
{
    InstallPlayerScriptImages();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(DurnexManagerInstance(), nullptr);
    const Durnex::Ref<System::Type> menuPath = Durnex::TypeOf<OrvelEngine::ComponentMenuPathAttribute>();
    for (const MenuEntry& entry : kMenuEntries)
    {
        SCOPED_TRACE(entry.className);
        // Only the canvas UI image uses a namespace; the touch UI classes are looked up with an
        // empty one.
        const char* nameSpace = std::strcmp(entry.image, kScriptUIImageName) == 0 ? kScriptUINamespace : "";
        ScriptClass klass = DurnexManagerInstance()->FindClassInAssemblies(entry.image, nameSpace, entry.className);
        if (klass == nullptr)
        {
            // A missing class is recorded and the loop goes on, so one run reports every faulty
            // entry instead of the first.
            ADD_FAILURE() << "no class " << entry.className << " in " << entry.image;
            continue;
        }
        // Passing false leaves inherited attributes out. A component that relied on its base's
        // entry would give a length of 0 here and fail the check below.
        auto attributes = Durnex::ClassTypeObject(klass)->GetCustomAttributes(menuPath, false);
        if (attributes->Length() != 1)
        {
            ADD_FAILURE() << attributes->Length() << " menu entries";
            continue;
        }
        auto attribute = Durnex::As<OrvelEngine::ComponentMenuPathAttribute>((*attributes)[0].Get());
        ASSERT_NE(attribute.Get(), nullptr);
        EXPECT_EQ(Durnex::StringToUtf8(attribute->m_MenuPath), entry.path);
        // For RawImage this expects 12 along with the path "UI/Raw Image".
        EXPECT_EQ(attribute->m_Order, entry.order);
    }
}
} // namespace
