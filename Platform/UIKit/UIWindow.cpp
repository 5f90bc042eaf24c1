/*
 * Holds the process's one key window, a plain pointer emptied when that window is destroyed.
 */
#include "Platform/UIKit/UIWindow.h"

namespace
{
UIWindow* s_KeyWindow = nullptr;
}

UIWindow::~UIWindow()
{
    if (s_KeyWindow == this)
        s_KeyWindow = nullptr;
}

void UIWindow::MakeKeyAndVisible()
{
    s_KeyWindow = this;
    SetHidden(false);
}

UIWindow* UIWindow::KeyWindow()
{
    return s_KeyWindow;
}
