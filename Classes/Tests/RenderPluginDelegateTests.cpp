// Render plug-in delegates: the array delegate's forwarding, the life-cycle
// registration, and the calls a launched headless player makes to an
// attached delegate (main record, surface rebuilds, orientation, frames).
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/DisplayManager.h"
#include "Classes/Orvel/RenderPluginDelegate.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/UI/OrvelView.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Misc/ScreenManager.h"

using shell_test::HeadlessPlayerTest;

namespace
{
// Answers the selectors it is given and records every call.
class RecordingPlugin : public RenderPluginDelegate
{
public:
    // The log is borrowed and must outlive the plugin. Several plugins may share one, which is how
    // the tests see the order of calls between them. With the default arguments the plugin answers
    // no optional call.
    RecordingPlugin(std::string name, std::vector<std::string>* log, std::vector<RenderPluginSelector> answers = {},
                    std::vector<LifeCycleSelector> lifeCycle = {})
        : m_Name(std::move(name)), m_Log(log), m_Answers(std::move(answers)), m_LifeCycle(std::move(lifeCycle))
    {
    }
    // Decides which optional calls arrive. Overriding a method is not enough: a selector missing
    // from m_Answers keeps its call out of the log.
    bool RespondsTo(RenderPluginSelector selector) const override
    {
        return std::find(m_Answers.begin(), m_Answers.end(), selector) != m_Answers.end();
    }
    bool RespondsTo(LifeCycleSelector selector) const override
    {
        return std::find(m_LifeCycle.begin(), m_LifeCycle.end(), selector) != m_LifeCycle.end();
    }
    void MainDisplayInited(OrvelDisplaySurfaceBase* surface) override
    {
        // The base class stores the surface that MainDisplaySurface() later returns; leaving this
        // call out would break the tests that compare it.
        RenderPluginDelegate::MainDisplayInited(surface);
        Note("inited");
    }
    void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams* params) override
    {
        // Null parameters are logged as -1, so they show up as "before:-1" in a failed comparison
        // instead of crashing the test.
        Note("before:" + std::to_string(params != nullptr ? params->renderWidth : -1));
    }
    void OnAfterMainDisplaySurfaceRecreate() override { Note("after"); }
    void OnOrientationChange(int32_t orientation) override { Note("orientation:" + std::to_string(orientation)); }
    void OnFrameResolved() override { Note("frame"); }
    void OnDidReceiveMemoryWarning() override { Note("memory"); }
    void DidBecomeActive(const PostedNotification&) override { Note("active"); }
    void WillTerminate(const PostedNotification&) override { Note("terminate"); }

private:
    void Note(const std::string& what) { m_Log->push_back(m_Name + "." + what); }
    std::string m_Name;
    std::vector<std::string>* m_Log;
    std::vector<RenderPluginSelector> m_Answers;
    std::vector<LifeCycleSelector> m_LifeCycle;
};

// Notes, after each rebuild of the main surface, the rendering size the
// engine has taken and the rebuilt record's size.
class RebuildSizePlugin : public RenderPluginDelegate
{
public:
    // Overriding this overload alone would hide the life-cycle one of the same name, which the
    // using declaration below brings back.
    bool RespondsTo(RenderPluginSelector selector) const override
    {
        return selector == RenderPluginSelector::kOnAfterMainDisplaySurfaceRecreate;
    }
    using RenderPluginDelegate::RespondsTo;
    void OnAfterMainDisplaySurfaceRecreate() override
    {
        // Both sizes are read inside the callback, because the question is what a delegate finds
        // at that very moment, not what holds once the frame is over.
        const OrvelDisplaySurfaceBase* surface = DisplayManager::Instance().MainDisplay()->Surface();
        engineSizes.push_back({GetIOSScreenState().screenWidth, GetIOSScreenState().screenHeight});
        recordSizes.push_back({static_cast<int32_t>(surface->targetWidth), static_cast<int32_t>(surface->targetHeight)});
    }
    // Entry i here and entry i of recordSizes come from the same rebuild, so the two lists can be
    // compared whole.
    std::vector<std::pair<int32_t, int32_t>> engineSizes;
    std::vector<std::pair<int32_t, int32_t>> recordSizes;
};

// Fits the array's element type but is no RenderPluginDelegate, so the mistake can only come out
// at run time.
class NotADelegate : public PluginObject
{
};

TEST(RenderPluginArrayDelegate, ForwardsInOrderToThoseThatAnswerAndRegistersListeners)
{
    std::vector<std::string> log;
    // Listener a answers frames and becoming active; b answers frames, orientation and memory
    // warnings but no life-cycle method. The different sets show that each call is filtered per
    // element.
    auto a = std::make_shared<RecordingPlugin>("a", &log, std::vector<RenderPluginSelector>{RenderPluginSelector::kOnFrameResolved},
                                               std::vector<LifeCycleSelector>{LifeCycleSelector::kDidBecomeActive});
    auto b = std::make_shared<RecordingPlugin>(
        "b", &log,
        std::vector<RenderPluginSelector>{RenderPluginSelector::kOnFrameResolved, RenderPluginSelector::kOnOrientationChange,
                                          RenderPluginSelector::kOnDidReceiveMemoryWarning});
    RenderPluginArrayDelegate array;
    array.SetDelegateArray({a, b});
    OrvelDisplaySurfaceBase surface{};
    // Neither listener lists a selector for this call, yet both log it: it is required and sent
    // without asking.
    array.MainDisplayInited(&surface);
    EXPECT_EQ(array.MainDisplaySurface(), &surface);
    EXPECT_EQ(a->MainDisplaySurface(), &surface) << "each element derived from the base records it too";
    array.OnFrameResolved();
    array.OnOrientationChange(3);
    array.OnDidReceiveMemoryWarning();
    // Nobody answers this selector, so the call must leave no entry in the log compared below.
    array.OnAfterMainDisplaySurfaceRecreate();
    EXPECT_EQ(log, (std::vector<std::string>{"a.inited", "b.inited", "a.frame", "b.frame", "b.orientation:3", "b.memory"}));

    // Only the listener that answers a life-cycle method observes it.
    log.clear();
    NotificationCenter::Default().Post(kUIApplicationDidBecomeActiveNotification, nullptr);
    // Listener a overrides WillTerminate but does not list its selector, so it must not have been
    // registered for this notification.
    NotificationCenter::Default().Post(kUIApplicationWillTerminateNotification, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a.active"}));
    // The test gives up its own reference and the new array no longer names a. The log still holds
    // the one "a.active" from before, so a size of 2 would mean that a was still being notified.
    a.reset();
    array.SetDelegateArray({b});
    NotificationCenter::Default().Post(kUIApplicationDidBecomeActiveNotification, nullptr);
    EXPECT_EQ(log.size(), 1u) << "a listener's observations end with it";
}

TEST(RenderPluginArrayDelegateDeathTest, AnElementThatIsNoRenderDelegateFailsAtTheFirstForwardedCall)
{
    // The block runs in a child process, so the array and the failure leave nothing behind in this
    // one.
    EXPECT_DEATH(
        {
            RenderPluginArrayDelegate array;
            array.SetDelegateArray({std::make_shared<NotADelegate>()});
            array.OnFrameResolved();
        },
        "only render delegates can be added to RenderPluginArrayDelegate");
}

class RenderDelegateInPlayerTest : public HeadlessPlayerTest
{
};

TEST_F(RenderDelegateInPlayerTest, TheShellTellsAnAttachedDelegateOfTheRecordRebuildsOrientationAndFrames)
{
    std::vector<std::string> log;
    RecordingPlugin plugin("p", &log,
                           {RenderPluginSelector::kOnBeforeMainDisplaySurfaceRecreate,
                            RenderPluginSelector::kOnAfterMainDisplaySurfaceRecreate, RenderPluginSelector::kOnOrientationChange,
                            RenderPluginSelector::kOnFrameResolved});
    // The delegate is attached from within the launch, early enough to be told of the main record
    // and its first buffers. Attached after Launch it would have missed both.
    Launch([&] { m_Controller->SetRenderDelegate(&plugin); });
    // Stops the test here if calls are missing, since the next lines index the first three
    // entries.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "p.inited") << "the record comes before its buffers";
    EXPECT_EQ(plugin.MainDisplaySurface(), DisplayManager::Instance().MainDisplay()->Surface());
    // rfind from position 0 tests for a prefix; the width behind the colon is left open.
    EXPECT_EQ(log[1].rfind("p.before:", 0), 0u);
    EXPECT_EQ(log[2], "p.after");

    log.clear();
    OrvelFrameStep();
    // Counts the entry instead of comparing the whole log, so other calls during the step would
    // not matter.
    EXPECT_EQ(std::count(log.begin(), log.end(), "p.frame"), 1) << "one resolved frame per present";

    log.clear();
    m_Controller->MainView()->WillRotateTo(3);
    EXPECT_EQ(log, (std::vector<std::string>{"p.orientation:3"}));

    // Without an answer to the optional calls only the required one is sent.
    m_Controller->SetRenderDelegate(nullptr);
    // The controller was handed a plain pointer to a local plugin; having let go of it above, it
    // also cannot reach the plugin once this test returns.
    log.clear();
    OrvelFrameStep();
    EXPECT_TRUE(log.empty());
}
TEST_F(RenderDelegateInPlayerTest, AfterARebuildTheDelegateFindsTheEngineRenderingIntoTheNewSurface)
{
    RebuildSizePlugin plugin;
    Launch([&] { m_Controller->SetRenderDelegate(&plugin); });
    // A lower rendering resolution, as a script asks for it: applied by the
    // next frame, rebuilt at the check before the one after.
    OrvelDisplayRequestRenderingResolution(UIScreen::MainScreen(), 160, 120);
    OrvelFrameStep();
    m_Controller->Repaint();
    // At least one rebuild belongs to the launch and one to the requested resolution.
    ASSERT_GE(plugin.recordSizes.size(), 2u);
    // The product, 19200, is the same for 160x120 and 120x160, so the check does not depend on
    // which way round the surface lies.
    EXPECT_EQ(plugin.recordSizes.back().first * plugin.recordSizes.back().second, 160 * 120);
    EXPECT_NE(plugin.recordSizes.back(), plugin.recordSizes.front());
    // Had the engine taken its new size only after the callback, the last entry here would still
    // be the old size while the record's was new.
    EXPECT_EQ(plugin.engineSizes, plugin.recordSizes);
    // The plugin is a local and is destroyed before the fixture's controller, which must not keep
    // a pointer to it.
    m_Controller->SetRenderDelegate(nullptr);
}
} // namespace
