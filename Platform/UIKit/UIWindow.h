#pragma once
#include "Platform/UIKit/UIView.h"

// The application's window: the top of the view tree on a screen. One
// window at a time is the key window, the one that gets key events and
// that system views are added to.
class UIWindow : public UIView
{
public:
    UIWindow(float originX, float originY, float width, float height) : UIView(originX, originY, width, height)
    {
        SetHidden(true);
    }
    ~UIWindow() override;

    void MakeKeyAndVisible();
    bool IsKeyWindow() const { return KeyWindow() == this; }
    // Null when no window was made key (or the key window is gone).
    static UIWindow* KeyWindow();
};
