// Fingers on the main view of a running player reach the engine's touch
// table and show in the frames that follow.
#include <gtest/gtest.h>
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/UI/OrvelView.h"
#include "Runtime/Misc/TouchTable.h"

using shell_test::HeadlessPlayerTest;

namespace
{
class MainViewTouchTest : public HeadlessPlayerTest
{
protected:
    TouchInfo OnlyTouch()
    {
        TouchInfo touch{};
        EXPECT_EQ(GetTouchCount(), 1u);
        EXPECT_TRUE(GetTouchAt(0, touch));
        return touch;
    }
};
} // namespace

TEST_F(MainViewTouchTest, AFingerIsBeganMovedAndEndedInTheFramesThatFollow)
{
    Launch();
    OrvelView& view = *m_Controller->MainView();
    UITouch finger(&view, {10.0F, 20.0F}, kUITouchPhaseBegan, 1.0);
    const UITouchSet changed{&finger};
    UIEvent event;
    event.allTouches = changed;

    view.TouchesBegan(changed, event);
    m_Controller->Repaint();
    EXPECT_EQ(OnlyTouch().touchId, 0);
    EXPECT_EQ(OnlyTouch().touchPhase, kTouchBegan);

    finger.MoveTo({30.0F, 20.0F}, kUITouchPhaseMoved, 1.1);
    view.TouchesMoved(changed, event);
    m_Controller->Repaint();
    EXPECT_EQ(OnlyTouch().touchPhase, kTouchMoved);
    EXPECT_GT(OnlyTouch().moveDelta.x, 0.0F) << "moved right";

    // The phase comes from the touch, whichever method carried it.
    finger.SetPhase(kUITouchPhaseEnded, 1.2);
    view.TouchesMoved(changed, event);
    m_Controller->Repaint();
    EXPECT_EQ(OnlyTouch().touchPhase, kTouchEnded);
    m_Controller->Repaint();
    EXPECT_EQ(GetTouchCount(), 0u);
}
