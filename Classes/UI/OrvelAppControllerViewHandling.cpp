// The application delegate's view handling: the hierarchy around the main
// view at launch, the game shown once the engine is ready, and the root
// controller following the engine's orientation requests.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include "Classes/Orvel/ShellAssert.h"
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/OrvelAppController.h"
#include "Classes/Orvel/RenderPluginDelegate.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationTransforms.h"
#include "Classes/UI/OrvelViewController.h"
#include "Classes/UI/OrvelView.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/Screenshot.h"

namespace
{
constexpr int32_t kAutorotationRequest = 5;
constexpr const char* kActivityIndicatorStyleKey = "Orvel_LoadingActivityIndicatorStyle";

// A style the info file gives that no int32 holds shows no indicator: its
// low bits would name some unrelated style.
int32_t StyleInRange(double style)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well. The test must come before the cast, since converting an out-of-range double
    // to an integer is undefined. The open limits admit fractions that truncate into range:
    // 2147483647.5 becomes 2147483647.
    if (!(style > -2147483649.0 && style < 2147483648.0))
    {
        ErrorString(std::string("The info file's \"") + kActivityIndicatorStyleKey +
                    "\" is no activity indicator style: no indicator is shown");
        return -1;
    }
    return static_cast<int32_t>(style);
}

// The information dictionary's style, -1 when absent or not a number.
int32_t ActivityIndicatorStyle()
{
    const std::optional<PropertyValue> value = MainBundleInfoValue(kActivityIndicatorStyleKey);
    if (!value)
        return -1;
    switch (value->kind)
    {
    case PropertyValue::kInteger:
    case PropertyValue::kBool: return StyleInRange(static_cast<double>(value->integer));
    case PropertyValue::kFloat:
    case PropertyValue::kDouble: return StyleInRange(value->number);
    case PropertyValue::kString:
    {
        // strtoll reports overflow through errno and does not clear it on success, so an old
        // ERANGE would be mistaken for this call's. HUGE_VAL then fails the range test and gives
        // -1. Text that starts with no number parses as 0 and so yields style 0, not -1.
        errno = 0;
        const long long style = std::strtoll(value->text.c_str(), nullptr, 10);
        return StyleInRange(errno == ERANGE ? HUGE_VAL : static_cast<double>(style));
    }
    default: return -1;
    }
}
} // namespace

void OrvelAppController::SetRootViewController(std::unique_ptr<OrvelViewControllerBase> controller)
{
    m_RootViewController = std::move(controller);
}

void OrvelAppController::CreateViewHierarchyImpl()
{
    // m_RootView is a plain pointer to the view m_MainView owns, so it must not outlive that view.
    m_RootView = m_MainView.get();
    m_RootViewController = CreateRootViewController();
}

void OrvelAppController::SetWindow(std::unique_ptr<UIWindow> window)
{
    m_Window = std::move(window);
}

UIView* OrvelGetRootView()
{
    OrvelAppController* controller = OrvelAppController::Shared();
    return controller != nullptr ? controller->RootView() : nullptr;
}

// Needs m_MainView to exist already. The window becomes visible here with the splash screen, while
// the root view is only prepared; ShowGameUI adds it to the window later.
void OrvelAppController::CreateViewHierarchy()
{
    AddDefaultControllerMethods(OrvelDefaultViewControllerClass());
    // A window handed in earlier through SetWindow is kept.
    if (m_Window == nullptr)
    {
        const UIScreen* main = UIScreen::MainScreen();
        m_Window = std::make_unique<UIWindow>(0.0F, 0.0F, static_cast<float>(main->BoundsWidth()),
                                              static_cast<float>(main->BoundsHeight()));
    }
    SHELL_ASSERT_MSG(m_MainView != nullptr, "_orvelView should be inited at this point");
    CreateViewHierarchyImpl();
    SHELL_ASSERT_MSG(m_RootView != nullptr, "createViewHierarchyImpl must assign _rootView");
    SHELL_ASSERT_MSG(m_RootViewController != nullptr, "createViewHierarchyImpl must assign _rootController");
    m_RootView->SetContentScaleFactor(ScreenScale(UIScreen::MainScreen()));
    m_RootView->SetAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    m_RootViewController->SetView(m_RootView);
    m_RootViewController->AssignOrvelView(m_MainView.get());
    // Comes before the layout below, which reads the controller's InterfaceOrientation() as its
    // target.
    m_RootViewController->AdoptInterfaceOrientation(StatusBarOrientation());
    // The root view starts with the screen's bounds, laid out for the status
    // bar's orientation: a controller that shows another one gets its view in
    // that orientation's shape, so the surfaces are made in it from the start.
    LayOutRootViewForRotation(m_RootView, StatusBarOrientation(), m_RootViewController->InterfaceOrientation());
    m_Window->MakeKeyAndVisible();
    SetViewAnimationsEnabled(false);
    ConnectEngineRotationRequests(true);
    // The splash screen comes first because the indicator is given its instance.
    ShowSplashScreen(m_Window.get());
    ShowActivityIndicator(SplashScreen::Instance(), ActivityIndicatorStyle());
}

// Undoes CreateViewHierarchy but leaves the window and the main view in place. A second call finds
// no controller and skips the disconnect.
void OrvelAppController::ReleaseViewHierarchy()
{
    HideActivityIndicator();
    HideSplashScreen();
    // Cleared before the reset below, so the window is not left pointing at a destroyed
    // controller. A root controller that is not ours stays.
    if (WindowRootViewController() == m_RootViewController.get())
        SetWindowRootViewController(nullptr);
    if (m_RootViewController != nullptr)
        ConnectEngineRotationRequests(false);
    m_RootViewController.reset();
    m_RootView = nullptr;
}

std::unique_ptr<OrvelViewControllerBase> OrvelAppController::CreateRootViewController()
{
    // Systems before 8.0 get the autorotating controller whatever the request. From 8.0 on,
    // request 5 does too, and other values select a fixed-orientation class.
    const int32_t request = EngineOrientationRequest();
    if (!GetSystemVersionFlags().atLeast80 || request == kAutorotationRequest)
        return CreateAutorotatingOrvelViewController();
    return CreateOrvelViewControllerForOrientation(request);
}

std::unique_ptr<OrvelViewControllerBase> OrvelAppController::CreateAutorotatingOrvelViewController()
{
    std::unique_ptr<OrvelViewControllerBase> controller = MakeViewController(OrvelDefaultViewControllerClass());
    controller->AssignOrvelView(m_MainView.get());
    return controller;
}

std::unique_ptr<OrvelViewControllerBase> OrvelAppController::CreateOrvelViewControllerForOrientation(int32_t orientation)
{
    if (!GetSystemVersionFlags().atLeast80)
        return nullptr;
    ViewControllerClass* controllerClass = FixedOrientationControllerClass(orientation);
    SHELL_ASSERT_MSG(controllerClass != nullptr, "bad ScreenOrientation provided");
    // The null travels through CreateRootViewController to TransitionToViewController, which then
    // keeps the current controller.
    if (controllerClass == nullptr)
        return nullptr;
    std::unique_ptr<OrvelViewControllerBase> controller = MakeViewController(*controllerClass);
    controller->AssignOrvelView(m_MainView.get());
    return controller;
}

// Moves the root view from the current controller to the new one and makes that the window's root.
// The new controller adopts the status bar's orientation, so callers set the status bar first.
void OrvelAppController::TransitionToViewController(std::unique_ptr<OrvelViewControllerBase> controller)
{
    if (controller == nullptr)
        return;
    // Read before the old controller is replaced: the layout below needs both the orientation left
    // behind and the one being entered.
    const int32_t previous =
        m_RootViewController != nullptr ? m_RootViewController->InterfaceOrientation() : StatusBarOrientation();
    // The old controller gives the view up before the new one takes it, so the two never hold it
    // together.
    if (m_RootViewController != nullptr)
        m_RootViewController->SetView(nullptr);
    controller->SetView(m_RootView != nullptr ? m_RootView : m_MainView.get());
    controller->AdoptInterfaceOrientation(StatusBarOrientation());
    LayOutRootViewForRotation(m_RootView != nullptr ? m_RootView : m_MainView.get(), previous, controller->InterfaceOrientation());
    m_RootViewController = std::move(controller);
    SetWindowRootViewController(m_RootViewController.get());
    ++m_RootReplacements;
    // Lets the main view compare its new bounds with the stored surface size; a difference marks
    // the surface for the rebuild that DidRotate performs.
    if (m_MainView != nullptr)
        m_MainView->LayoutSubviews();
}

int32_t OrvelAppController::RootControllerOrientation() const
{
    // An autorotating controller, like a missing one, has no single orientation and reads as 0.
    if (m_RootViewController == nullptr || m_RootViewController->Class().IsKindOf(OrvelDefaultViewControllerClass()))
        return 0;
    int32_t bit = 0;
    const int32_t mask = m_RootViewController->SupportedInterfaceOrientations();
    // The whole mask must equal one orientation's bit: 8 gives 3, while 24, both landscapes,
    // matches none and leaves 0.
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
        if (mask == InterfaceOrientationMask(orientation))
            bit = orientation;
    return bit;
}

// Swaps the splash screen for the game. The orientation is settled before the surface is rebuilt,
// so the buffers are made for the final layout, and the window receives the view before the first
// frame is run.
void OrvelAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    // This goes through OrientOrvel and may replace m_RootViewController, so the member is read
    // afresh below.
    UpdateOrientationFromController(m_RootViewController.get());
    if (m_MainView != nullptr)
        m_MainView->RecreateGLESSurface();
    if (m_Window != nullptr && m_RootView != nullptr)
        m_Window->AddSubview(m_RootView);
    SetWindowRootViewController(m_RootViewController.get());
    if (m_Window != nullptr && m_RootView != nullptr)
        m_Window->BringSubviewToFront(m_RootView);
    m_EngineReady = true;
    // The first frame fills the buffers without showing them.
    m_PresentSuppressed = true;
    if (!EngineIsPaused())
    {
        PrepareFrameStep(0);
        OrvelFrameStep();
    }
    // Lifted before Repaint, so presenting is allowed again from that call on.
    m_PresentSuppressed = false;
    FileScreenshotsForFrame(1);
    Repaint();
    // Animations have been off since CreateViewHierarchy.
    SetViewAnimationsEnabled(true);
}

void OrvelAppController::UpdateOrientationFromController(const OrvelViewControllerBase* controller)
{
    UpdateOrientationFromInterface(controller != nullptr ? controller->InterfaceOrientation() : 1);
}

void OrvelAppController::UpdateOrientationFromInterface(int32_t interfaceOrientation)
{
    const int32_t orientation = EngineOrientationFromInterface(interfaceOrientation);
    RenderDelegateOrientationChange(orientation);
    OrientOrvel(orientation);
}

// WillRotateTo stores the content orientation first because the layout during the transition
// reports it to the engine. DidRotate comes last, when the new bounds are known and a marked
// surface can be rebuilt.
void OrvelAppController::OnForcedOrientation(int32_t orientation)
{
    // The new controller is laid out in the orientation the status bar
    // turns to.
    if (m_MainView != nullptr)
        m_MainView->WillRotateTo(orientation);
    SetStatusBarOrientation(orientation);
    // The controller class follows the engine's current request, not the orientation argument,
    // which reaches the new controller through the status bar.
    TransitionToViewController(CreateRootViewController());
    if (m_MainView != nullptr)
        m_MainView->DidRotate();
}

void OrvelAppController::OrientOrvel(int32_t orientation)
{
    if (m_EngineReady)
        EngineNotifyOrientationChanged();
    // Start and finish enclose the whole turn, so the keyboard's input bar stays away until the
    // new layout stands.
    KeyboardStartReorientation();
    OnForcedOrientation(orientation);
    SetStatusBarOrientation(InterfaceOrientationFromEngine(orientation));
    KeyboardFinishReorientation();
}

// Compares the engine's request with what is shown and acts only on a difference, so repeated
// calls with an unchanged request do no work.
void OrvelAppController::CheckOrientationRequest()
{
    const int32_t request = EngineOrientationRequest();
    if (request == kAutorotationRequest)
    {
        // Only the first check after entering autorotation replaces the controller. The
        // replacement precedes the rotation attempt, so a controller that can autorotate answers
        // it.
        if (!m_Autorotating)
        {
            TransitionToViewController(CreateRootViewController());
            AttemptRotationToDeviceOrientation();
        }
        m_Autorotating = true;
        return;
    }
    // An unknown request has no controller to turn to and is left alone.
    if (m_MainView != nullptr && request >= 1 && request <= 4 && request != m_MainView->ContentOrientation())
        OrientOrvel(request);
    // Reset so that a later request 5 installs an autorotating controller again: with requests 5,
    // 3, 5, both 5s make one.
    m_Autorotating = false;
}
