#pragma once
// The touch input stores over a screen of a given size, an input manager in
// its slot, the stand-in shell, the GUI event queue, and fingers on one full-screen
// view. A frame is what the player runs: the previous frame's end (input
// edges and GUI events cleared), then the shell's input poll.
#include <memory>
#include <vector>
#include <gtest/gtest.h>
#include <initializer_list>
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Platform/UIKit/UITouch.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"
#include "Runtime/Misc/TouchTable.h"

namespace touch_test
{
class TouchFixture : public player_test::InputManagerFixture
{
protected:
    void SetUp() override
    {
        InputManagerFixture::SetUp();
        CreateScreenManager();
        SetScreen(640, 1136, 320.0F, 568.0F);
        FakeShell::Instance().Reset();
        FakeShell::Instance().SetMainView(&m_View);
        ASSERT_NE(GetGUIEventQueue(), nullptr);
        Events().Clear();
        InitInputStores();
    }
    void TearDown() override
    {
        ShutdownInputStores();
        // Freed while the engine's memory still runs.
        m_Fingers.clear();
        m_Fingers.shrink_to_fit();
        Events().Clear();
        FakeShell::Instance().Reset();
        DestroyScreenManager();
        InputManagerFixture::TearDown();
    }

    // Screen pixels and the full-screen view's size in points.
    void SetScreen(int width, int height, float viewWidth, float viewHeight)
    {
        SetIOSRenderingSize(width, height);
        m_View.SetFrame(0.0F, 0.0F, viewWidth, viewHeight);
    }

    static GUIEventQueue& Events() { return *GetGUIEventQueue(); }

    // A new finger at a point of the view, began at `time`.
    UITouch& Finger(float x, float y, UIView* view = nullptr)
    {
        m_Fingers.push_back(std::make_unique<UITouch>(view != nullptr ? view : &m_View, ViewPoint{x, y}, kUITouchPhaseBegan, m_Time));
        return *m_Fingers.back();
    }
    // Views at the window's origin, so view points are window points.
    void Move(UITouch& touch, float x, float y) { touch.MoveTo({x, y}, kUITouchPhaseMoved, Tick()); }
    void Lift(UITouch& touch) { touch.SetPhase(kUITouchPhaseEnded, Tick()); }

    // One touch event: the changed touches, and by default no others down.
    void Send(std::initializer_list<const UITouch*> changed) { UpdateTouchTable(UITouchSet(changed), UITouchSet(changed)); }
    void Send(std::initializer_list<const UITouch*> changed, std::initializer_list<const UITouch*> all)
    {
        UpdateTouchTable(UITouchSet(changed), UITouchSet(all));
    }

    void PollFrame()
    {
        Input().EndFrame();
        Events().Clear();
        EndInputFrame();
        Input().ProcessInput(0.0F);
    }

    TouchInfo TouchAt(uint32_t index)
    {
        TouchInfo touch{};
        EXPECT_TRUE(GetTouchAt(index, touch)) << "touch " << index;
        return touch;
    }

    double Tick()
    {
        m_Time += 0.01;
        return m_Time;
    }

    UIView m_View;
    std::vector<std::unique_ptr<UITouch>> m_Fingers; // stable addresses
    double m_Time = 100.0;
};
} // namespace touch_test
