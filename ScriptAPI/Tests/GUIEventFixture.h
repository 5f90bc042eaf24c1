#pragma once
// The player's start-up with the GUI state and event queue the script GUI
// events use: the queue starts empty, and each case leaves the queue empty,
// the GUI enabled with no hot control, and the state's own record current
// again before the events go with the runtime.
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace SceneTest
{
class GUIEventFixture : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(GetGUIStatePtr(), nullptr);
        ASSERT_NE(GetGUIEventQueue(), nullptr);
        GetGUIEventQueue()->Clear();
    }
    void TearDown() override
    {
        GetGUIEventQueue()->Clear();
        GetGUIState().enabled = 1;
        GetGUIIDState().hotControl = 0;
        GetGUIState().SetCurrentEventRecord(nullptr);
        Fixture::TearDown();
    }
};
} // namespace SceneTest
