// An OnGUI that raises while inside an area it pushed (a group, a scroll
// view, or the exit a control asks for from inside one): the receivers
// after it in the same event still read the mouse in screen coordinates.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptFixture.h"

namespace
{
using GUIScriptTest::Recorded;
using GUIScriptTest::Seen;

// Sets up two scripted receivers, "Raiser" and "After". The test makes the first one leave an area
// pushed and raise, then checks what the second one recorded for the same event.
class GUIRaisingPassTest : public GUIScriptTest::GUIScriptFixture
{
protected:
    void SetUp() override
    {
        StartGUIRecordScripts();
        // A fatal assertion inside the helper returns only from the helper, so SetUp has to ask
        // before it adds objects.
        if (HasFatalFailure())
            return;
        AddGUIObject("Raiser");
        AddGUIObject("After");
    }
    void TearDown() override { StopGUIRecordScripts(); }
};

TEST_F(GUIRaisingPassTest, TheReceiversAfterAPassThatRaisedInsideAnAreaReadTheScreenMouse)
{
    auto* push =
        DurnexTest::ScriptCallEntry<void(Rectf*, Vector2f*, Vector2f*, bool)>("OrvelEngine.GUIClip::INTERNAL_CALL_Push");
    ASSERT_NE(push, nullptr);
    GUIScriptTest::Role& raiser = Recorded().roles["Raiser"];
    raiser.raises = true;
    // The area is pushed and never popped before the raise. If it stayed in force, "After" would
    // read the mouse relative to (10, 20), as (5, 5) instead of (15, 25).
    raiser.more = [push](NativeEvent&) {
        Rectf area(10, 20, 100, 50);
        Vector2f none;
        push(&area, &none, &none, false);
    };
    struct Case
    {
        const char* what;
        int64_t type;
        bool handled;
    };
    const Case cases[] = {
        {"a press, the exception logged", kEventMouseDown, false},
        {"a press, the exception taken by the script side", kEventMouseDown, true},
        {"a repaint, the exception taken by the script side", kEventRepaint, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Recorded().handlesExceptions = c.handled;
        // The record is shared by all cases, so passes left from the previous one would spoil the
        // count below.
        Recorded().seen.clear();
        NativeEvent event;
        event.type = c.type;
        event.mousePosition = Vector2f(15, 25);
        event.mouseDelta = Vector2f(3, 4);
        GetGUIEventDispatcher()->DoGUIEvent(event, c.type != kEventRepaint);
        int afterPasses = 0;
        for (const Seen& seen : Recorded().seen)
        {
            if (seen.who != "After")
                continue;
            ++afterPasses;
            EXPECT_EQ(seen.mouse, Vector2f(15, 25)) << "pass of type " << seen.type;
        }
        // Without this count the loop would also succeed when "After" had received no pass at all.
        EXPECT_EQ(afterPasses, 2) << "its layout pass and the event's own";
        // The caller's own event must come back in screen coordinates too, both position and
        // delta.
        EXPECT_EQ(event.mousePosition, Vector2f(15, 25));
        EXPECT_EQ(event.mouseDelta, Vector2f(3, 4));
    }
}
} // namespace
