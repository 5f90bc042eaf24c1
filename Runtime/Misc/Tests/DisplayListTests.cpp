// The script-visible display list: the platform's screens the shell has a
// display for, in the platform's order, handed to the script side as native
// pointers; the next frame tells scripts the list changed.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/ShellEvents.h"

namespace
{
constexpr const char* kDisplayProbeImage = "DisplayListProbe.dll";

// Every list the script side received.
std::vector<std::vector<void*>>& ReceivedLists()
{
    static std::vector<std::vector<void*>> s_Lists;
    return s_Lists;
}
// Display.RecreateDisplayList(IntPtr[] nativeDisplay)
void RecreateDisplayList(Durnex::Ref<Durnex::Array<void*>> displays)
{
    ReceivedLists().emplace_back(displays->begin(), displays->end());
}

void RegisterDisplayProbeImage(Durnex::Image* image)
{
    Durnex::ClassBuilder<CommonClassesTest::PlainScriptClass>(image, "OrvelEngine", "DisplayProbe")
        .Method<&RecreateDisplayList>("RecreateDisplayList")
        .Build();
}

class DisplayListTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        StartScripts(&CommonClassesTest::RegisterEngineImage, kDisplayProbeImage, &RegisterDisplayProbeImage);
        ScriptClass probe = FindScriptClassInImage(Durnex::FindOpenImage(kDisplayProbeImage), "OrvelEngine", "DisplayProbe");
        ASSERT_NE(probe, nullptr);
        CommonScriptClasses& common = ScriptingManagerInstance()->GetCommonClasses();
        common.recreateDisplayList = FindScriptMethodInClass(probe, "RecreateDisplayList", 1, 0);
        ASSERT_FALSE(common.recreateDisplayList.IsNull());
        ASSERT_NE(common.intPtr, nullptr);
        FakeShell::Instance().Reset();
        UIScreen::ResetScreens();
        ReceivedLists().clear();
    }
    void TearDown() override
    {
        UIScreen::ResetScreens();
        FakeShell::Instance().Reset();
        ResetShellEvents();
        std::vector<std::vector<void*>>().swap(ReceivedLists());
        DeleteSceneObjects();
        StopScripts();
    }
};
} // namespace

TEST_F(DisplayListTest, AnUnavailableScreenIsLeftOutAndTheOrderKept)
{
    UIScreen second(800, 600, 1);
    UIScreen third(1920, 1080, 1);
    UIScreen::Connect(&second);
    UIScreen::Connect(&third);
    FakeShell::Instance().SetDisplayUnavailable(&second, true);

    EngineRefreshDisplayList(nullptr);
    ASSERT_EQ(ReceivedLists().size(), 1u);
    EXPECT_EQ(ReceivedLists()[0], (std::vector<void*>{UIScreen::MainScreen(), &third}));
    EXPECT_TRUE(IsShellEventRaised(kShellEventDisplayListChanged)) << "scripts hear of it in the next frame";

    // Once the second screen has its display it takes its place in the list.
    FakeShell::Instance().SetDisplayUnavailable(&second, false);
    EngineRefreshDisplayList(nullptr);
    ASSERT_EQ(ReceivedLists().size(), 2u);
    EXPECT_EQ(ReceivedLists()[1], (std::vector<void*>{UIScreen::MainScreen(), &second, &third}));

    // A screen that goes is gone from the next list.
    UIScreen::Disconnect(&second);
    UIScreen::Disconnect(&third);
    EngineRefreshDisplayList(nullptr);
    EXPECT_EQ(ReceivedLists()[2], std::vector<void*>{UIScreen::MainScreen()});
}

// Display indices as the cameras name them: element i of the same list.
TEST(DisplayIndexTest, AnIndexGivesItsAvailableScreenAndOneWithoutADisplayIsReportedOnce)
{
    FakeShell::Instance().Reset();
    UIScreen::ResetScreens();
    UIScreen second(800, 600, 1);
    UIScreen third(1920, 1080, 1);
    UIScreen::Connect(&second);
    UIScreen::Connect(&third);
    FakeShell::Instance().SetDisplayUnavailable(&second, true);
    {
        const TestSupport::LogCapture log;
        EXPECT_EQ(EngineDisplaySurfaceForIndex(0), nullptr) << "the main display is the device's back buffer";
        EXPECT_EQ(EngineDisplaySurfaceForIndex(1), &third);
        EXPECT_EQ(log.Count(), 0u);
        for (int index : {2, 2, -1})
            EXPECT_EQ(EngineDisplaySurfaceForIndex(index), nullptr) << index;
        EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                    "Display 2 does not exist: 2 display(s) connected; its cameras draw on the main display",
                                    "Display -1 does not exist: 2 display(s) connected; its cameras draw on the main display"}));
    }
    {
        // The count changed: the same index is reported again.
        UIScreen::Disconnect(&third);
        const TestSupport::LogCapture log;
        EXPECT_EQ(EngineDisplaySurfaceForIndex(1), nullptr);
        EXPECT_EQ(EngineDisplaySurfaceForIndex(1), nullptr);
        EXPECT_EQ(log.Count(), 1u);
    }
    UIScreen::ResetScreens();
    FakeShell::Instance().Reset();
}
