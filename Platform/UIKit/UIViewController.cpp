#include "Platform/UIKit/UIViewController.h"

UIViewController::~UIViewController()
{
    // A controller that goes takes its presentation with it, without
    // appearance calls (the objects are on their way out).
    if (m_Presenting != nullptr)
        m_Presenting->m_Presented = nullptr;
    if (m_Presented != nullptr)
        m_Presented->m_Presenting = nullptr;
}

bool UIViewController::PresentViewController(UIViewController* presented, bool animated)
{
    // One that presents another is on screen below it already: presenting it
    // here would close its chain into a ring.
    if (presented == nullptr || presented == this || m_Presented != nullptr || presented->m_Presenting != nullptr ||
        presented->m_Presented != nullptr)
        return false;
    m_Presented = presented;
    presented->m_Presenting = this;
    ViewWillDisappear(animated);
    presented->ViewWillAppear(animated);
    presented->ViewDidAppear(animated);
    ViewDidDisappear(animated);
    return true;
}

void UIViewController::DismissPresentedViewController(bool animated)
{
    UIViewController* presented = m_Presented;
    if (presented == nullptr)
        return;
    presented->ViewWillDisappear(animated);
    ViewWillAppear(animated);
    m_Presented = nullptr;
    presented->m_Presenting = nullptr;
    presented->ViewDidDisappear(animated);
    ViewDidAppear(animated);
}
