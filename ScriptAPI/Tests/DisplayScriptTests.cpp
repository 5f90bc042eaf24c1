// OrvelEngine.Display's static list as script code and the engine see it:
// one default display until the engine rebuilds the list by name, then one
// display per reported handle; the displays-updated event calls its
// handlers in the order they were added.
#include <string>
#include <vector>
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/Display.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace
{
using namespace SceneTest;
using E::Display;

std::vector<std::string> s_Fired;

void FirstHandler() { s_Fired.push_back("first"); }
void SecondHandler() { s_Fired.push_back("second"); }

class DisplayScriptTest : public Fixture
{
protected:
    const CommonScriptClasses& Common() { return ScriptingManagerInstance()->GetCommonClasses(); }

    // What the engine does when the platform's displays change.
    void RebuildFromEngine(const std::vector<void*>& handles)
    {
        ASSERT_FALSE(Common().recreateDisplayList.IsNull());
        ScriptingArrayPtr array = NewScriptArray(Common().intPtr, static_cast<int32_t>(handles.size()));
        ASSERT_NE(array, nullptr);
        for (size_t i = 0; i < handles.size(); ++i)
            *static_cast<void**>(ScriptArrayElementAddress(array, static_cast<int32_t>(i), sizeof(void*))) = handles[i];
        ScriptingInvocation invocation(Common().recreateDisplayList);
        invocation.arguments.PushArray(array);
        invocation.Call();
        EXPECT_EQ(invocation.exception, nullptr);
    }
    void FireFromEngine()
    {
        ASSERT_FALSE(Common().fireDisplaysUpdated.IsNull());
        ScriptingInvocation invocation(Common().fireDisplaysUpdated);
        invocation.Call();
        EXPECT_EQ(invocation.exception, nullptr);
    }
};

TEST_F(DisplayScriptTest, OneDefaultDisplayUntilTheEngineRebuildsTheList)
{
    Script([] {
        Ref<Display> main = Display::get_mainDisplay();
        ASSERT_NE(main.Get(), nullptr);
        EXPECT_EQ(main->nativeDisplay, nullptr);
        ASSERT_EQ(Display::displays->Length(), 1);
        EXPECT_EQ((*Display::displays)[0].Get(), main.Get());
    });

    int screens[2];
    RebuildFromEngine({&screens[0], &screens[1]});
    Script([&] {
        ASSERT_EQ(Display::displays->Length(), 2);
        EXPECT_EQ((*Display::displays)[0]->nativeDisplay, &screens[0]);
        EXPECT_EQ((*Display::displays)[1]->nativeDisplay, &screens[1]);
        EXPECT_EQ(Display::get_mainDisplay().Get(), (*Display::displays)[0].Get());
    });

    // A later rebuild replaces the list, it does not add to it.
    RebuildFromEngine({&screens[1]});
    Script([&] {
        ASSERT_EQ(Display::displays->Length(), 1);
        EXPECT_EQ(Display::get_mainDisplay()->nativeDisplay, &screens[1]);
    });
}

TEST_F(DisplayScriptTest, DisplaysUpdatedCallsItsHandlersInOrderUntilRemoved)
{
    s_Fired.clear();
    FireFromEngine();
    EXPECT_TRUE(s_Fired.empty());

    using Handler = Display::DisplaysUpdatedHandler;
    Ref<Handler> first;
    Ref<Handler> second;
    Script([&] {
        first = Handler::Create<&FirstHandler>();
        second = Handler::Create<&SecondHandler>();
        Display::add_displaysUpdated(first);
        Display::add_displaysUpdated(second);
    });
    FireFromEngine();
    EXPECT_EQ(s_Fired, (std::vector<std::string>{"first", "second"}));

    s_Fired.clear();
    Script([&] { Display::remove_displaysUpdated(first); });
    FireFromEngine();
    EXPECT_EQ(s_Fired, (std::vector<std::string>{"second"}));

    s_Fired.clear();
    Script([&] { Display::remove_displaysUpdated(second); });
    FireFromEngine();
    EXPECT_TRUE(s_Fired.empty());
}
} // namespace
