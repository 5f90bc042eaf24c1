// Script components whose OnGUI destroys itself, its game object or another
// receiver of the same event: the layout pass, the input pass and the
// repaint pass go on with the receivers still there and never touch the
// ones gone.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptFixture.h"

namespace
{
using GUIScriptTest::Recorded;
using GUIScriptTest::Seen;
typedef std::vector<std::string> Lines;

class GUIDestroyDuringEventTest : public GUIScriptTest::GUIScriptFixture
{
protected:
    void SetUp() override
    {
        StartGUIScripts();
        if (HasFatalFailure())
            return;
        m_Dispatcher = GetGUIEventDispatcher();
    }
    void TearDown() override { StopGUIScripts(); }

    static std::vector<std::string> TakeSeen()
    {
        std::vector<std::string> lines;
        for (const Seen& seen : Recorded().seen)
            lines.push_back(seen.who + " " + std::to_string(seen.type));
        Recorded().seen.clear();
        return lines;
    }

    GUIEventDispatcher* m_Dispatcher = nullptr;
};

// Which object a receiver's OnGUI destroys, and at which pass.
struct DestroyCase
{
    const char* what;
    // "Killer" or "Victim": whose behaviour or game object goes.
    const char* doomed;
    bool wholeGameObject;
    // The pass of the killer that destroys (8 layout, 0 input, 7 repaint).
    int64_t at;
    bool repaint;
    Lines seen;
};

TEST_F(GUIDestroyDuringEventTest, AReceiverDestroyedByAnOnGUIIsSkippedForTheRestOfTheEvent)
{
    const DestroyCase cases[] = {
        {"itself at the layout", "Killer", false, kEventLayout, false, {"Killer 8", "Victim 8", "Victim 0"}},
        {"its game object at the layout", "Killer", true, kEventLayout, false, {"Killer 8", "Victim 8", "Victim 0"}},
        {"the next one at the layout", "Victim", false, kEventLayout, false, {"Killer 8", "Killer 0"}},
        {"the next one's game object at the layout", "Victim", true, kEventLayout, true, {"Killer 8", "Killer 7"}},
        {"itself at the input", "Killer", false, kEventMouseDown, false,
         {"Killer 8", "Victim 8", "Killer 0", "Victim 0"}},
        {"the next one at the input", "Victim", false, kEventMouseDown, false, {"Killer 8", "Victim 8", "Killer 0"}},
        {"the next one's game object at the input", "Victim", true, kEventMouseDown, false,
         {"Killer 8", "Victim 8", "Killer 0"}},
        // The repaint walks back to front: the victim comes first there.
        {"itself at the repaint", "Killer", true, kEventRepaint, true,
         {"Killer 8", "Victim 8", "Victim 7", "Killer 7"}},
    };
    for (const DestroyCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        DurnexBehaviour& killer = AddGUIObject("Killer");
        DurnexBehaviour& victim = AddGUIObject("Victim");
        DurnexBehaviour& doomed = std::string(c.doomed) == "Killer" ? killer : victim;
        GameObject* gameObject = doomed.GetGameObjectPtr();
        const InstanceID doomedId = c.wholeGameObject ? gameObject->GetInstanceID() : doomed.GetInstanceID();
        if (c.wholeGameObject)
            ForgetGameObject(*gameObject);
        const int64_t at = c.at;
        Recorded().roles["Killer"].more = [doomedId, at](NativeEvent& event) {
            if (event.type == at)
                if (Object* object = FindLiveObject(doomedId))
                    DestroyObjectImmediate(object, 0);
        };
        Recorded().seen.clear();
        if (c.repaint)
            m_Dispatcher->DoRepaint();
        else
        {
            NativeEvent press;
            press.type = kEventMouseDown;
            press.mousePosition = Vector2f(1, 1);
            m_Dispatcher->DoGUIEvent(press, true);
        }
        EXPECT_EQ(TakeSeen(), c.seen);
        EXPECT_EQ(FindLiveObject(doomedId), nullptr);
        EXPECT_EQ(GetGUIState().objectState, nullptr);
        EXPECT_EQ(GetGUIState().onGUIDepth, 0);
        // The next event goes to the one left alone.
        m_Dispatcher->DoRepaint();
        const std::string survivor = std::string(c.doomed) == "Killer" ? "Victim" : "Killer";
        EXPECT_EQ(TakeSeen(), (Lines{survivor + " 8", survivor + " 7"}));
        Recorded().roles.clear();
        DeleteSceneObjects();
    }
}
} // namespace
