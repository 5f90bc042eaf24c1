// Which focus kinds an id request takes part in keyboard focus with: the
// keyboard kind and every kind above the passive one (negative kinds read
// unsigned), and only in a key-down pass of an enabled GUI.
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/IMGUI/GUIState.h"

namespace
{
class GUIFocusKindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        CreateGUIState();
        ASSERT_NE(GetGUIStatePtr(), nullptr);
    }
    void TearDown() override
    {
        DestroyGUIState();
        ShutdownRuntime();
    }
    // One pass asking for one id of the kind; whether it became the list's
    // first focusable id.
    bool TakesFocus(int32_t kind, int64_t type = kEventKeyDown, int32_t enabled = 1)
    {
        GUIState& state = GetGUIState();
        NativeEvent event;
        event.type = type;
        state.SetEvent(event);
        ObjectGUIState list;
        state.BeginOnGUI(list);
        state.enabled = enabled;
        const int32_t id = state.GetControlID(42, kind);
        state.EndOnGUI();
        return id > 0 && list.firstFocusable == id && list.lastFocusable == id;
    }
};

TEST_F(GUIFocusKindTest, TheKeyboardKindAndEveryKindAboveThePassiveOneAreFocusable)
{
    const struct
    {
        int32_t kind;
        bool focusable;
    } cases[] = {
        {0, false}, {1, true}, {2, false}, {3, true}, {-1, true}, {std::numeric_limits<int32_t>::min(), true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(TakesFocus(c.kind), c.focusable) << "kind " << c.kind;
    }
    EXPECT_FALSE(TakesFocus(1, kEventLayout)) << "only a key-down pass keeps the tab bookkeeping";
    EXPECT_FALSE(TakesFocus(1, kEventKeyDown, 0)) << "nor a disabled GUI";
}
} // namespace
