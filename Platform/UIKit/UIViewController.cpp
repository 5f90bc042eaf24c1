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
    // An appearance call may destroy either controller (the game's code runs
    // in them): the step ends at the first call after which one is gone, and
    // no call reaches a controller that went.
    const std::weak_ptr<UIViewController* const> self = m_Self;
    const std::weak_ptr<UIViewController* const> other = presented->m_Self;
    const auto bothStay = [&self, &other] { return !self.expired() && !other.expired(); };
    ViewWillDisappear(animated);
    if (bothStay())
        presented->ViewWillAppear(animated);
    if (bothStay())
        presented->ViewDidAppear(animated);
    if (bothStay())
        ViewDidDisappear(animated);
    return true;
}

void UIViewController::DismissPresentedViewController(bool animated)
{
    UIViewController* presented = m_Presented;
    if (presented == nullptr)
        return;
    // As when presenting: a controller destroyed by an appearance call ends
    // the step (its destructor has taken the link away).
    const std::weak_ptr<UIViewController* const> self = m_Self;
    const std::weak_ptr<UIViewController* const> other = presented->m_Self;
    const auto bothStay = [&self, &other] { return !self.expired() && !other.expired(); };
    presented->ViewWillDisappear(animated);
    if (!bothStay())
        return;
    ViewWillAppear(animated);
    if (!bothStay())
        return;
    if (m_Presented == presented)
        m_Presented = nullptr;
    if (presented->m_Presenting == this)
        presented->m_Presenting = nullptr;
    presented->ViewDidDisappear(animated);
    if (bothStay())
        ViewDidAppear(animated);
}
