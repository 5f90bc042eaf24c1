// OrvelEngine.Display's static list as script code and the engine see it:
// one default display until the engine rebuilds the list by name, then one
// display per reported handle; the displays-updated event calls its
// handlers in the order they were added.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/DisplayShell.h"
#include "ScriptAPI/Display.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace DisplayScriptTests
{
namespace
{
using namespace SceneTest;
using E::Display;

// Filled by the two free handler functions in the order they are called. The test clears it before
// each firing that it checks.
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
        // One pointer-sized element per handle. The loop below writes the handles straight into
        // the array's storage, so the element size given there must match the array's class.
        ScriptingArrayPtr array = NewScriptArray(Common().intPtr, static_cast<int32_t>(handles.size()));
        ASSERT_NE(array, nullptr);
        for (size_t i = 0; i < handles.size(); ++i)
            *static_cast<void**>(ScriptArrayElementAddress(array, static_cast<int32_t>(i), sizeof(void*))) = handles[i];
        ScriptingInvocation invocation(Common().recreateDisplayList);
        // The array has to be pushed before Call, as it is the method's one argument.
        invocation.arguments.PushArray(array);
        invocation.Call();
        // An exception thrown by the script method is left in the invocation instead of passing
        // through C++, so it has to be checked here.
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
        // The display that exists before the first rebuild has no native handle.
        EXPECT_EQ(main->nativeDisplay, nullptr);
        ASSERT_EQ(Display::displays->Length(), 1);
        EXPECT_EQ((*Display::displays)[0].Get(), main.Get());
    });

    // Only the addresses serve, as distinct display handles. The integers are never read, so they
    // need no values.
    int screens[2];
    RebuildFromEngine({&screens[0], &screens[1]});
    Script([&] {
        ASSERT_EQ(Display::displays->Length(), 2);
        EXPECT_EQ((*Display::displays)[0]->nativeDisplay, &screens[0]);
        EXPECT_EQ((*Display::displays)[1]->nativeDisplay, &screens[1]);
        // The main display follows the list: after a rebuild it is the new first element, not the
        // default display from before.
        EXPECT_EQ(Display::get_mainDisplay().Get(), (*Display::displays)[0].Get());
    });

    // A later rebuild replaces the list, it does not add to it.
    RebuildFromEngine({&screens[1]});
    Script([&] {
        ASSERT_EQ(Display::displays->Length(), 1);
        // With the second screen as the only handle, that screen is now first in the list and
        // therefore the main display.
        EXPECT_EQ(Display::get_mainDisplay()->nativeDisplay, &screens[1]);
    });
}

TEST_F(DisplayScriptTest, DisplaysUpdatedCallsItsHandlersInOrderUntilRemoved)
{
    s_Fired.clear();
    // Firing with no handler added must also work: the helper checks that no exception comes back.
    FireFromEngine();
    EXPECT_TRUE(s_Fired.empty());

    using Handler = Display::DisplaysUpdatedHandler;
    // Both delegates are kept outside the script block because the removals below pass the same
    // ones again.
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
    // Removing the first handler must leave the second in place, so the next firing notes "second"
    // alone.
    Script([&] { Display::remove_displaysUpdated(first); });
    FireFromEngine();
    EXPECT_EQ(s_Fired, (std::vector<std::string>{"second"}));

    s_Fired.clear();
    Script([&] { Display::remove_displaysUpdated(second); });
    FireFromEngine();
    EXPECT_TRUE(s_Fired.empty());
}
} // namespace

namespace
{
// Stands in for the shell's displays: each known display has a surface size
// and two buffers; resolution requests are noted.
struct FakeDisplayShell
{
    struct Surface
    {
        int32_t width;
        int32_t height;
        void* color;
        void* depth;
    };
    std::vector<std::pair<void*, Surface>> surfaces;
    // Each request is one row of handle, width and height, all as intptr_t, so a test can compare
    // the whole history with a single equality.
    std::vector<std::vector<intptr_t>> resolutionRequests;

    // The result points into `surfaces` and holds only until that vector changes. An unknown
    // display gives null.
    const Surface* Find(void* display) const
    {
        for (const auto& [handle, surface] : surfaces)
            if (handle == display)
                return &surface;
        return nullptr;
    }
};
// The functions below capture nothing and find their data through this pointer, so it must be set
// for as long as they are installed.
FakeDisplayShell* s_Shell = nullptr;

DisplayShellFunctions FakeFunctions()
{
    DisplayShellFunctions functions;
    // For an unknown display the outputs stay untouched. The zeros that the last test expects
    // therefore come from the caller's own starting values.
    functions.surfaceSize = [](void* display, int32_t* width, int32_t* height) {
        if (const FakeDisplayShell::Surface* surface = s_Shell->Find(display))
        {
            *width = surface->width;
            *height = surface->height;
        }
    };
    functions.renderBuffers = [](void* display, void** color, void** depth) {
        if (const FakeDisplayShell::Surface* surface = s_Shell->Find(display))
        {
            *color = surface->color;
            *depth = surface->depth;
        }
    };
    // Unlike the two lookups above, a request is noted for whatever handle it names, known or not.
    functions.requestRenderingResolution = [](void* display, int32_t width, int32_t height) {
        s_Shell->resolutionRequests.push_back({reinterpret_cast<intptr_t>(display), width, height});
    };
    return functions;
}

class DisplayShellScriptTest : public DisplayScriptTest
{
protected:
    void SetUp() override
    {
        DisplayScriptTest::SetUp();
        // The shell pointer is set before the functions are installed, because they dereference it
        // as soon as they are called.
        s_Shell = &m_Shell;
        m_Functions = FakeFunctions();
        SetDisplayShellFunctions(&m_Functions);
    }
    void TearDown() override
    {
        // Undone in reverse: first no function can be called any more, then the pointer they use
        // is cleared.
        SetDisplayShellFunctions(nullptr);
        s_Shell = nullptr;
        // Memory of the engine's allocators goes back before they do.
        std::vector<std::pair<void*, FakeDisplayShell::Surface>>().swap(m_Shell.surfaces);
        std::vector<std::vector<intptr_t>>().swap(m_Shell.resolutionRequests);
        DisplayScriptTest::TearDown();
    }
    FakeDisplayShell m_Shell;
    // A member rather than a local of SetUp, since its address is what gets installed and it has
    // to last until TearDown withdraws it.
    DisplayShellFunctions m_Functions;
};

// Each Display member reaches the shell with its own display's handle.
TEST_F(DisplayShellScriptTest, DisplayMembersReachTheShellWithTheirHandle)
{
    int screens[2];
    int buffers[4];
    // Every screen gets its own size and buffers, colour before depth. A call that used the wrong
    // display's handle would read 1024 instead of 640, or buffers 0 and 1 instead of 2 and 3.
    m_Shell.surfaces = {{&screens[0], {1024, 768, &buffers[0], &buffers[1]}}, {&screens[1], {640, 480, &buffers[2], &buffers[3]}}};
    RebuildFromEngine({&screens[0], &screens[1]});
    Script([&] {
        Ref<Display> second = (*Display::displays)[1];
        EXPECT_EQ(second->get_nativeWidth(), 640);
        EXPECT_EQ(second->get_nativeHeight(), 480);
        // One surface: the rendering size is the system size.
        EXPECT_EQ(second->get_renderWidth(), 640);
        EXPECT_EQ(second->get_renderHeight(), 480);
        EXPECT_EQ(Display::get_mainDisplay()->get_renderWidth(), 1024);
        const E::RenderBuffer color = second->get_colorSurface();
        const E::RenderBuffer depth = second->get_depthSurface();
        EXPECT_EQ(color.m_BufferPtr, &buffers[2]);
        EXPECT_EQ(depth.m_BufferPtr, &buffers[3]);
        EXPECT_EQ(color.m_RenderTextureInstanceID, 0);
        second->RequestRenderingResolution(320, 240);
        second->ActivateDisplay();
    });
    // The list holds the resolution request and nothing else, so ActivateDisplay made no request
    // of its own.
    EXPECT_EQ(m_Shell.resolutionRequests, (std::vector<std::vector<intptr_t>>{{reinterpret_cast<intptr_t>(&screens[1]), 320, 240}}));
}

// A display the shell does not know, and no shell at all, read zero.
TEST_F(DisplayShellScriptTest, UnknownDisplaysAndAMissingShellReadZero)
{
    // No surfaces were entered and the list was not rebuilt, so the main display has a null
    // handle, which Find does not know.
    Script([] {
        Ref<Display> main = Display::get_mainDisplay();
        EXPECT_EQ(main->get_nativeWidth(), 0);
        EXPECT_EQ(main->get_colorSurface().m_BufferPtr, nullptr);
    });
    SetDisplayShellFunctions(nullptr);
    Script([] {
        Ref<Display> main = Display::get_mainDisplay();
        EXPECT_EQ(main->get_renderHeight(), 0);
        EXPECT_EQ(main->get_depthSurface().m_BufferPtr, nullptr);
        // Without a shell the request goes nowhere, which the check of the empty list after this
        // block confirms.
        main->RequestRenderingResolution(10, 10);
    });
    EXPECT_TRUE(m_Shell.resolutionRequests.empty());
}
} // namespace
} // namespace DisplayScriptTests
