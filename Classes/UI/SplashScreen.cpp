// The splash screen: which launch picture this device would show, the
// interface file instead of a picture, the controller that declares the
// application's orientations while the splash is the window's root, and the
// activity indicator on top.
#include "Classes/UI/SplashScreen.h"
#include <algorithm>
#include <cstdio>
#include <string>
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/UI/OrientationTransforms.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/UIKit/DeviceFacts.h"
#include "Platform/UIKit/InterfaceFile.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// Puts up a single splash view with its controller, and a separate activity indicator, and takes
// them down again. ShowSplashScreen completes the controller class's table, replaces the
// controller and calls Create, which fills the shared state, builds the view, settles the
// orientation and has UpdateOrientation choose the content. The controller's answers and the
// picture name are computed from that shared state, so it must be set before the platform or
// AdoptInterfaceOrientation asks. File-level pointers hold the live objects, and the destructors
// clear them. Rotation callbacks swap the picture on a rotating splash and restore the fixed
// transform on the others.
constexpr const char* kLaunchScreenName = "LaunchScreen";
// The content keeps filling the splash while the platform turns it.
constexpr int kFillParent = kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight;

// Kept after the splash is hidden; Create sets it again for the next one. The method functions
// below read it directly and ignore the controller they are passed.
SplashScreenState s_State;
SplashScreen* s_Splash = nullptr;
SplashScreenController* s_Controller = nullptr;
ActivityIndicator* s_Indicator = nullptr;

bool IsPad()
{
    return CurrentDeviceFacts().idiom != kDeviceIdiomPhone;
}

// Tests both dimensions, so 320 x 568 and 568 x 320 both have side 568. The comparison is exact.
bool HasSide(const UIScreen& screen, double side)
{
    return screen.BoundsWidth() == side || screen.BoundsHeight() == side;
}

void ReadSupportedOrientations(SplashScreenState& state)
{
    // Cleared first because the state outlives a splash. If the key is missing or is not a string
    // list, all four flags stay false.
    state.portrait = state.portraitUpsideDown = state.landscapeRight = state.landscapeLeft = false;
    const std::optional<PropertyValue> value = MainBundleInfoValue("UISupportedInterfaceOrientations");
    if (!value || value->kind != PropertyValue::kStringList)
        return;
    for (const std::string& name : value->list)
    {
        // Each flag is or-ed with its old value, so a later name in the list does not clear an
        // earlier match. Order and duplicates do not matter, and unknown names are ignored.
        state.portrait = state.portrait || name == "UIInterfaceOrientationPortrait";
        state.portraitUpsideDown = state.portraitUpsideDown || name == "UIInterfaceOrientationPortraitUpsideDown";
        state.landscapeRight = state.landscapeRight || name == "UIInterfaceOrientationLandscapeRight";
        state.landscapeLeft = state.landscapeLeft || name == "UIInterfaceOrientationLandscapeLeft";
    }
}

bool AnyPortrait()
{
    return s_State.portrait || s_State.portraitUpsideDown;
}

bool AnyLandscape()
{
    return s_State.landscapeRight || s_State.landscapeLeft;
}

// Only a rotating splash has pictures per orientation.
const char* OrientationSuffix(int32_t orientation)
{
    if (!s_State.rotating)
        return "";
    if ((orientation == 1 || orientation == 2) && AnyPortrait())
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && AnyLandscape())
        return "-Landscape";
    // Reached when the orientation's own family is not listed. An application that lists portrait
    // alone gets "-Portrait" even for orientation 3; one that lists nothing gets "-Landscape".
    return AnyPortrait() ? "-Portrait" : "-Landscape";
}

// Builds the name without extension in the fixed order version, orientation, height, scale. It
// does not check that the picture exists; UpdateOrientation looks it up.
std::string LaunchImageNameFor(int32_t orientation)
{
    const UIScreen& screen = *UIScreen::MainScreen();
    const bool atLeast70 = GetSystemVersionFlags().atLeast70;
    const char* orientationSuffix = OrientationSuffix(orientation);
    char name[128];
    if (IsPad())
    {
        // Scales above 2 are treated as 2 here. On system 7.0 or later, a landscape splash at
        // scale 2 gives "LaunchImage-700-Landscape@2x~ipad".
        const double scale = std::min(screen.Scale(), 2.0);
        std::snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", atLeast70 ? "-700" : "", orientationSuffix,
                      scale <= 1.0 ? "" : "@2x");
        return name;
    }
    const double scale = std::min(screen.Scale(), 3.0);
    const char* scaleSuffix = scale <= 1.0 ? "" : scale <= 2.0 ? "@2x" : "@3x";
    const char* versionSuffix = atLeast70 ? "-700" : "";
    const char* heightSuffix = "";
    // The 568 height keeps the version suffix chosen above, as in "LaunchImage-700-568h@2x". The
    // 667 and 736 heights replace it with "-800" whatever the system version. A screen with none
    // of these sides gets no height suffix.
    if (HasSide(screen, 568))
    {
        heightSuffix = "-568h";
    }
    else if (HasSide(screen, 667))
    {
        heightSuffix = "-667h";
        versionSuffix = "-800";
        // A 667 screen that reports scale 3 would otherwise ask for "@3x"; this makes the name
        // "LaunchImage-800-667h@2x" in both cases.
        if (screen.Scale() > 2.0)
            scaleSuffix = "@2x";
    }
    else if (HasSide(screen, 736))
    {
        heightSuffix = "-736h";
        versionSuffix = "-800";
    }
    std::snprintf(name, sizeof(name), "LaunchImage%s%s%s%s", versionSuffix, orientationSuffix, heightSuffix, scaleSuffix);
    return name;
}

// The splash's own answer to the question systems before 6.0 ask.
int32_t SplashShouldAutorotateTo(const OrvelViewControllerBase&, int32_t interfaceOrientation)
{
    // Interface orientation 3 goes with landscapeRight and 4 with landscapeLeft, the same pairing
    // as bits 8 and 16 in the mask below.
    switch (interfaceOrientation)
    {
    case 1: return s_State.portrait ? 1 : 0;
    case 2: return s_State.portraitUpsideDown ? 1 : 0;
    case 3: return s_State.landscapeRight ? 1 : 0;
    case 4: return s_State.landscapeLeft ? 1 : 0;
    default: return 0;
    }
}

// Read at the time of the question, so the flags Create drops are missing from the answer as well.
// Portrait with landscapeRight gives 2 + 8 = 10; no flags give 0, for which
// AdoptInterfaceOrientation finds nothing allowed.
int32_t SplashSupportedOrientations(const OrvelViewControllerBase&, int32_t)
{
    return (s_State.portrait ? 2 : 0) + (s_State.portraitUpsideDown ? 4 : 0) + (s_State.landscapeRight ? 8 : 0) +
           (s_State.landscapeLeft ? 16 : 0);
}

int32_t SplashShouldAutorotate(const OrvelViewControllerBase&, int32_t)
{
    return 1;
}
} // namespace

const SplashScreenState& GetSplashScreenState()
{
    return s_State;
}

// --- the splash view

SplashScreen::~SplashScreen()
{
    // The children are detached while this view still exists. The pointer is cleared only if it
    // still names this view, so destroying another splash does not unregister the current one.
    FreeSubviews();
    if (s_Splash == this)
        s_Splash = nullptr;
}

SplashScreen* SplashScreen::Instance()
{
    return s_Splash;
}

// Create calls this for the first content, and a rotating splash calls it again on each turn.
// Content is either the interface file's view or a picture, depending on launchScreenFile.
void SplashScreen::UpdateOrientation(int32_t orientation)
{
    if (s_State.launchScreenFile)
    {
        m_LaunchImageName.clear();
        // The interface file is loaded once; its autoresizing view serves later orientations too.
        // If loading gives nothing, m_XibView stays null and the next call tries again.
        if (m_XibView != nullptr)
            return;
        std::vector<std::unique_ptr<UIView>> objects = LoadInterfaceFile(kLaunchScreenName);
        if (objects.empty())
            return;
        // The first top-level object is kept and the rest are destroyed with the vector. Ownership
        // stays in m_XibView; the superview is given a plain pointer.
        m_XibView = std::move(objects.front());
        m_XibView->SetAutoresizingMask(kFillParent);
        AddSubview(m_XibView.get());
        LayoutSubviews();
        return;
    }
    m_LaunchImageName = LaunchImageNameFor(orientation);
    // A missing picture leaves the splash's own background showing.
    std::shared_ptr<UIImage> image = UIImage::ImageWithContentsOfFile(MainBundlePathForResource(m_LaunchImageName, "png"));
    // The image view is reused on later turns, so it is added as a subview once and only its
    // picture changes.
    if (m_ImageView != nullptr)
    {
        UnloadImage();
        m_ImageView->SetImage(std::move(image));
    }
    else
    {
        m_ImageView = std::make_unique<UIImageView>(std::move(image));
        m_ImageView->SetAutoresizingMask(kFillParent);
        AddSubview(m_ImageView.get());
    }
    LayoutSubviews();
}

void SplashScreen::LayoutSubviews()
{
    // The interface file's view takes precedence over the picture. Both pointers are null until
    // UpdateOrientation has created something, and then there is nothing to place.
    UIView* content = m_XibView != nullptr ? m_XibView.get() : m_ImageView.get();
    if (content != nullptr)
        content->SetFrame(0.0F, 0.0F, BoundsWidth(), BoundsHeight());
}

void SplashScreen::UnloadImage()
{
    if (m_ImageView != nullptr && m_ImageView->Image() != nullptr)
        m_ImageView->SetImage(nullptr);
}

// Each child leaves its superview before it is destroyed, so the splash does not keep listing a
// view that is gone. The reset pointers make a second call do nothing, which HideSplashScreen
// relies on: it calls this and then the destructor does so again.
void SplashScreen::FreeSubviews()
{
    if (m_ImageView != nullptr)
    {
        m_ImageView->RemoveFromSuperview();
        UnloadImage();
        m_ImageView.reset();
    }
    if (m_XibView != nullptr)
    {
        m_XibView->RemoveFromSuperview();
        m_XibView.reset();
    }
}

// --- the controller

ViewControllerClass& SplashScreenControllerClass()
{
    static ViewControllerClass* s_Class = [] {
        // Derives from the platform's class, not from OrvelViewControllerBaseClass, so the
        // status-bar methods that each controller's constructor adds there are not inherited.
        // ShowSplashScreen adds them to this class itself.
        auto* controllerClass = new ViewControllerClass("SplashScreenController", &UIViewControllerClass());
        controllerClass->AddMethod(ControllerSelector::kSupportedInterfaceOrientations, SplashSupportedOrientations);
        controllerClass->AddMethod(ControllerSelector::kShouldAutorotate, SplashShouldAutorotate);
        return controllerClass;
    }();
    return *s_Class;
}

SplashScreenController::SplashScreenController() : OrvelViewControllerBase(SplashScreenControllerClass()) {}

SplashScreenController::~SplashScreenController()
{
    // Gives up the window's root only if this controller still holds it, so a root installed in
    // the meantime stays in place.
    if (WindowRootViewController() == this)
        SetWindowRootViewController(nullptr);
    if (s_Controller == this)
        s_Controller = nullptr;
}

SplashScreenController* SplashScreenController::Instance()
{
    return s_Controller;
}

// The order matters: the orientation flags are read and narrowed before AdoptInterfaceOrientation,
// whose answer comes from them, and the view is set before this controller becomes the window's
// root.
void SplashScreenController::Create(UIWindow* window)
{
    ReadSupportedOrientations(s_State);
    const UIScreen& screen = *UIScreen::MainScreen();
    s_State.rotating = IsPad() || HasSide(screen, 736);
    const std::optional<std::string> storyboard = EngineGetLaunchStoryboardName();
    // The interface file is used only for this exact storyboard name, on system 8.0 or later and
    // not on a pad; otherwise the splash shows a picture.
    s_State.launchScreenFile = storyboard && *storyboard == kLaunchScreenName && GetSystemVersionFlags().atLeast80 && !IsPad();
    s_State.forcedLandscape = s_State.launchScreenFile && !AnyPortrait();

    // The controller does not own its view, so a splash left from an earlier controller is
    // destroyed here. Its destructor also clears s_Splash.
    delete s_Splash;
    s_Splash = new SplashScreen(0.0F, 0.0F, static_cast<float>(screen.BoundsWidth()), static_cast<float>(screen.BoundsHeight()));
    s_Splash->SetContentScaleFactor(static_cast<float>(screen.Scale()));

    if (s_State.rotating)
    {
        s_Splash->SetAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
        s_Splash->SetAutoresizesSubviews(true);
    }
    else if (AnyPortrait())
    {
        // A splash that does not rotate and may be portrait gives up landscape, so a list of
        // portrait and landscapeRight is answered with 2 instead of 10.
        s_State.landscapeRight = s_State.landscapeLeft = false;
    }
    // With both landscapes left, the interface file keeps landscapeRight alone: 8 + 16 = 24
    // becomes 8.
    if (s_State.launchScreenFile && s_State.landscapeRight)
        s_State.landscapeLeft = false;

    SetView(s_Splash);
    if (window != nullptr)
        window->AddSubview(s_Splash);
    // The platform lays a new root controller out in an orientation it
    // allows (the status bar's when it may), and the status bar follows.
    // The splash starts with the screen's bounds, which are portrait.
    AdoptInterfaceOrientation(StatusBarOrientation());
    LayOutRootViewForRotation(s_Splash, 1, InterfaceOrientation());
    SetStatusBarOrientation(InterfaceOrientation());
    SetWindowRootViewController(this);
    if (window != nullptr)
        window->BringSubviewToFront(s_Splash);

    const int32_t orientation = EngineOrientationFromInterface(InterfaceOrientation());
    s_Splash->UpdateOrientation(orientation);
    // A rotating splash follows the adopted orientation; the others get a fixed one, 3 for a
    // forced landscape and 1 otherwise. UpdateOrientation laid the content out before this
    // transform, so the call below fits it to the bounds the view has now.
    ApplyOrientationTransform(this, s_Splash, s_State.rotating ? orientation : s_State.forcedLandscape ? 3 : 1);
    s_Splash->LayoutSubviews();
}

// Replaces the base class's handling without calling it, so a turn during the splash does not
// touch view animations or the keyboard.
void SplashScreenController::WillRotateToInterfaceOrientation(int32_t interfaceOrientation)
{
    if (s_State.rotating && s_Splash != nullptr)
        s_Splash->UpdateOrientation(EngineOrientationFromInterface(interfaceOrientation));
}

// Concerns the splash that does not rotate: after the platform's turn, its fixed transform is
// applied again and the content refitted. A rotating splash got its picture in the callback above.
void SplashScreenController::DidRotateFromInterfaceOrientation(int32_t)
{
    if (s_State.rotating || s_Splash == nullptr)
        return;
    ApplyOrientationTransform(this, s_Splash, s_State.forcedLandscape ? 3 : 1);
    s_Splash->LayoutSubviews();
}

// --- the activity indicator

ActivityIndicator::~ActivityIndicator()
{
    if (s_Indicator == this)
        s_Indicator = nullptr;
}

ActivityIndicator* ActivityIndicator::Instance()
{
    return s_Indicator;
}

void ActivityIndicator::Show(UIView* parent)
{
    // Stored before LayoutSubviews, which centres on it: a 320 x 480 parent puts the centre at
    // 160, 240. With a null parent the indicator animates but is neither added nor placed.
    m_Parent = parent;
    if (parent != nullptr)
        parent->AddSubview(this);
    StartAnimating();
    LayoutSubviews();
}

void ActivityIndicator::LayoutSubviews()
{
    if (m_Parent != nullptr)
        SetCenter({m_Parent->BoundsWidth() * 0.5F, m_Parent->BoundsHeight() * 0.5F});
}

// --- the shell's entry points

void ShowSplashScreen(UIWindow* window)
{
    // Runs on the first call only, and before the first controller exists, so the platform finds
    // the complete table when it asks.
    static const bool s_MethodsAdded = [] {
        AddShouldAutorotateToOrientation(SplashScreenControllerClass(), SplashShouldAutorotateTo);
        AddStatusBarMethods(SplashScreenControllerClass());
        return true;
    }();
    (void)s_MethodsAdded;
    // The old controller's destructor releases the window's root and clears s_Controller. The new
    // one is registered before Create runs, so Instance already returns it during the setup.
    delete s_Controller;
    s_Controller = new SplashScreenController();
    s_Controller->Create(window);
}

// The view leaves the window before the controller that refers to it is destroyed; deleting the
// controller then releases the window's root. Without a splash both blocks are skipped.
void HideSplashScreen()
{
    if (s_Splash != nullptr)
    {
        s_Splash->RemoveFromSuperview();
        s_Splash->FreeSubviews();
        delete s_Splash;
        s_Splash = nullptr;
    }
    if (s_Controller != nullptr)
    {
        delete s_Controller;
        s_Controller = nullptr;
    }
}

void ShowActivityIndicator(UIView* parent, int32_t style)
{
    // One indicator at a time: a second call changes neither the parent nor the style of the one
    // showing. A negative style means no indicator.
    if (s_Indicator != nullptr || style < 0)
        return;
    s_Indicator = new ActivityIndicator(style);
    s_Indicator->SetContentScaleFactor(static_cast<float>(UIScreen::MainScreen()->Scale()));
    s_Indicator->Show(parent);
}

void HideActivityIndicator()
{
    if (s_Indicator == nullptr)
        return;
    s_Indicator->StopAnimating();
    s_Indicator->RemoveFromSuperview();
    delete s_Indicator;
    s_Indicator = nullptr;
}

// Portrait, 1, stands in when no splash controller exists.
int32_t SplashScreenControllerOrientation()
{
    return s_Controller != nullptr ? s_Controller->InterfaceOrientation() : 1;
}
