#pragma once
#include <memory>

// The platform's view controller as far as presenting goes: a controller
// presents another over its view, which then disappears, and appears again
// when the presented one is dismissed. Each step calls the appearance
// methods in the platform's order (will, then did). Main thread only.
class UIViewController
{
public:
    UIViewController() = default;
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    virtual void ViewWillAppear(bool /*animated*/) {}
    virtual void ViewDidAppear(bool /*animated*/) {}
    virtual void ViewWillDisappear(bool /*animated*/) {}
    virtual void ViewDidDisappear(bool /*animated*/) {}

    // False (nothing happens) when a controller is already presented here or
    // `presented` is null, this controller, presented elsewhere or presenting
    // one itself.
    bool PresentViewController(UIViewController* presented, bool animated);
    // Takes the presented controller away; nothing without one.
    void DismissPresentedViewController(bool animated);
    UIViewController* PresentedViewController() const { return m_Presented; }
    UIViewController* PresentingViewController() const { return m_Presenting; }

    // A reference that empties when the controller goes, for holders that
    // do not own it.
    std::weak_ptr<UIViewController* const> WeakReference() const { return m_Self; }

private:
    std::shared_ptr<UIViewController* const> m_Self = std::make_shared<UIViewController* const>(this);
    UIViewController* m_Presented = nullptr;
    UIViewController* m_Presenting = nullptr;
};
