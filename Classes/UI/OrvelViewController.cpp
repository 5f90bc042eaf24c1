// The root view controllers: per-class method tables that the shell fills at
// run time (so the default controller and the splash screen's share one set
// of answers), the fixed-orientation controllers, the status-bar answers
// from the information dictionary and the rotation callbacks.
#include "Classes/UI/OrvelViewController.h"
#include <utility>
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/MainViewNotifications.h"
#include "Classes/UI/OrientationTransforms.h"
#include "Classes/UI/OrvelView.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
// Answers the platform's questions to a root view controller from tables of function pointers
// instead of virtual methods. A question such as SupportedInterfaceOrientations goes through Send,
// which has Lookup walk from the controller's class up its superclasses and calls the first method
// found. Class objects are created on first use and shared, so a method added to one also reaches
// controllers that already exist. The Add functions fill the tables, and the first entry for a
// selector stays. The default orientation answers ask the engine each time, while the status-bar
// answers come from settings read once per process.
constexpr int32_t kViewAutorotationRequest = 5;

int32_t PortraitOnly(const OrvelViewControllerBase&, int32_t)
{
    // An orientation mask has bit 1 << n set for interface orientation n, so portrait, orientation
    // 1, is 2.
    return 2;
}
int32_t PortraitUpsideDownOnly(const OrvelViewControllerBase&, int32_t)
{
    return 4;
}
int32_t LandscapeLeftOnly(const OrvelViewControllerBase&, int32_t)
{
    // 8 is 1 << 3. UIKit calls interface orientation 3 landscape right, because it names the side
    // of the interface, not of the device; the opposite landscape, 4, gives 16 below.
    return 8;
}
int32_t LandscapeRightOnly(const OrvelViewControllerBase&, int32_t)
{
    return 16;
}

// The platform's own answers.
int32_t PlatformSupportedOrientations(const OrvelViewControllerBase&, int32_t)
{
    return 2 | 4 | 8 | 16;
}
int32_t PlatformShouldAutorotateTo(const OrvelViewControllerBase&, int32_t interfaceOrientation)
{
    return interfaceOrientation == 1 ? 1 : 0;
}
int32_t PlatformYes(const OrvelViewControllerBase&, int32_t)
{
    return 1;
}
// Serves two selectors: 0 reads as "not hidden" for the status bar and as the default style for
// its style.
int32_t PlatformNo(const OrvelViewControllerBase&, int32_t)
{
    return 0;
}

// Gives the new class one answer of its own; the remaining questions fall through to the base
// class and the platform's defaults. Each call allocates a new class, so callers keep the result
// in a function-local static to have one object per name.
ViewControllerClass& FixedClass(const char* name, ControllerMethod supported)
{
    auto* controllerClass = new ViewControllerClass(name, &OrvelViewControllerBaseClass());
    controllerClass->AddMethod(ControllerSelector::kSupportedInterfaceOrientations, supported);
    return *controllerClass;
}
} // namespace

// `absent` covers a missing key only. A key that is present with a kind not listed here, such as a
// string list, gives false even when `absent` is true.
bool InfoDictionaryBool(const PropertyDictionary& info, const char* key, bool absent)
{
    const auto found = info.find(key);
    if (found == info.end())
        return absent;
    const PropertyValue& value = found->second;
    switch (value.kind)
    {
    case PropertyValue::kInteger:
    case PropertyValue::kBool: return value.integer != 0;
    case PropertyValue::kFloat:
    case PropertyValue::kDouble: return value.number != 0.0;
    case PropertyValue::kString:
        // The first character alone decides: "YES", "true" and "1" are true, while "NO", "0" and
        // an empty string are false. The empty check has to come first because text[0] is read
        // after it.
        return !value.text.empty() &&
               (value.text[0] == 'Y' || value.text[0] == 'y' || value.text[0] == 'T' || value.text[0] == 't' ||
                (value.text[0] >= '1' && value.text[0] <= '9'));
    default: return false;
    }
}


ViewControllerClass::ViewControllerClass(std::string name, const ViewControllerClass* superclass)
    : m_Name(std::move(name)), m_Superclass(superclass)
{
}

// emplace leaves an existing entry alone, so the first method added for a selector wins and
// repeating an Add call changes nothing. A class that needs its own answer must get it before a
// general Add function runs on it.
bool ViewControllerClass::AddMethod(ControllerSelector selector, ControllerMethod method)
{
    return m_Methods.emplace(selector, method).second;
}

// The walk is repeated for each question and nothing is cached, so a method added later to a
// superclass is found at once. The null superclass of the root class ends the loop.
ControllerMethod ViewControllerClass::Lookup(ControllerSelector selector) const
{
    for (const ViewControllerClass* c = this; c != nullptr; c = c->m_Superclass)
    {
        const auto found = c->m_Methods.find(selector);
        if (found != c->m_Methods.end())
            return found->second;
    }
    return nullptr;
}

// Compares class addresses, not names, and a class counts as a kind of itself.
bool ViewControllerClass::IsKindOf(const ViewControllerClass& other) const
{
    for (const ViewControllerClass* c = this; c != nullptr; c = c->m_Superclass)
        if (c == &other)
            return true;
    return false;
}

// Classes live for the process, as the platform's do.
ViewControllerClass& UIViewControllerClass()
{
    // The root of the tables answers all five selectors, so a lookup from any class derived from
    // it finds a method. The static is set once, on the first call, and the object is not freed.
    static ViewControllerClass* s_Class = [] {
        auto* c = new ViewControllerClass("UIViewController", nullptr);
        c->AddMethod(ControllerSelector::kShouldAutorotateToInterfaceOrientation, PlatformShouldAutorotateTo);
        c->AddMethod(ControllerSelector::kSupportedInterfaceOrientations, PlatformSupportedOrientations);
        c->AddMethod(ControllerSelector::kShouldAutorotate, PlatformYes);
        c->AddMethod(ControllerSelector::kPrefersStatusBarHidden, PlatformNo);
        c->AddMethod(ControllerSelector::kPreferredStatusBarStyle, PlatformNo);
        return c;
    }();
    return *s_Class;
}

ViewControllerClass& OrvelViewControllerBaseClass()
{
    static ViewControllerClass* s_Class = new ViewControllerClass("OrvelViewControllerBase", &UIViewControllerClass());
    return *s_Class;
}

ViewControllerClass& OrvelDefaultViewControllerClass()
{
    // Starts with an empty table. Until methods are added, this class gives the inherited answers,
    // for example the platform's mask 2 | 4 | 8 | 16 = 30.
    static ViewControllerClass* s_Class = new ViewControllerClass("OrvelDefaultViewController", &OrvelViewControllerBaseClass());
    return *s_Class;
}

ViewControllerClass& OrvelPortraitOnlyViewControllerClass()
{
    static ViewControllerClass& s_Class = FixedClass("OrvelPortraitOnlyViewController", PortraitOnly);
    return s_Class;
}

ViewControllerClass& OrvelPortraitUpsideDownOnlyViewControllerClass()
{
    static ViewControllerClass& s_Class = FixedClass("OrvelPortraitUpsideDownOnlyViewController", PortraitUpsideDownOnly);
    return s_Class;
}

ViewControllerClass& OrvelLandscapeLeftOnlyViewControllerClass()
{
    static ViewControllerClass& s_Class = FixedClass("OrvelLandscapeLeftOnlyViewController", LandscapeLeftOnly);
    return s_Class;
}

ViewControllerClass& OrvelLandscapeRightOnlyViewControllerClass()
{
    static ViewControllerClass& s_Class = FixedClass("OrvelLandscapeRightOnlyViewController", LandscapeRightOnly);
    return s_Class;
}

// Creates just the class asked for, on its first request. Callers must handle the null that comes
// back for 0, for 5 (the autorotation request) and for other values outside 1 to 4.
ViewControllerClass* FixedOrientationControllerClass(int32_t orientation)
{
    switch (orientation)
    {
    case 1: return &OrvelPortraitOnlyViewControllerClass();
    case 2: return &OrvelPortraitUpsideDownOnlyViewControllerClass();
    case 3: return &OrvelLandscapeLeftOnlyViewControllerClass();
    case 4: return &OrvelLandscapeRightOnlyViewControllerClass();
    default: return nullptr;
    }
}

OrvelViewControllerBase::OrvelViewControllerBase(ViewControllerClass& controllerClass) : m_Class(&controllerClass)
{
    // Every controller makes sure the base class answers the status-bar
    // questions; only the first adds anything.
    AddStatusBarMethods(OrvelViewControllerBaseClass());
}

// The fallback applies when the whole superclass chain has no method. Classes derived from
// UIViewControllerClass do not get that far, since it answers each selector; a method that returns
// 0 is an answer and does not trigger the fallback.
int32_t OrvelViewControllerBase::Send(ControllerSelector selector, int32_t argument, int32_t fallback) const
{
    const ControllerMethod method = m_Class->Lookup(selector);
    return method != nullptr ? method(*this, argument) : fallback;
}

int32_t OrvelViewControllerBase::SupportedInterfaceOrientations() const
{
    return Send(ControllerSelector::kSupportedInterfaceOrientations, 0, 2);
}

bool OrvelViewControllerBase::ShouldAutorotate() const
{
    return Send(ControllerSelector::kShouldAutorotate, 0, 1) != 0;
}

bool OrvelViewControllerBase::ShouldAutorotateToInterfaceOrientation(int32_t interfaceOrientation) const
{
    return Send(ControllerSelector::kShouldAutorotateToInterfaceOrientation, interfaceOrientation, 0) != 0;
}

bool OrvelViewControllerBase::PrefersStatusBarHidden() const
{
    return Send(ControllerSelector::kPrefersStatusBarHidden, 0, 0) != 0;
}

int32_t OrvelViewControllerBase::PreferredStatusBarStyle() const
{
    return Send(ControllerSelector::kPreferredStatusBarStyle, 0, 0);
}

// Asks the controller's own class for the mask, so whatever that answer depends on must be set up
// before this call. It changes the stored orientation only; laying out the view is left to the
// caller.
void OrvelViewControllerBase::AdoptInterfaceOrientation(int32_t preferred)
{
    const int32_t allowed = SupportedInterfaceOrientations();
    if ((allowed & InterfaceOrientationMask(preferred)) != 0)
    {
        m_InterfaceOrientation = preferred;
        return;
    }
    // Tried in ascending order, so the lowest allowed number wins: a controller that allows 3 and
    // 4 ends in 3 when 1 was preferred.
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
    {
        if ((allowed & InterfaceOrientationMask(orientation)) != 0)
        {
            m_InterfaceOrientation = orientation;
            return;
        }
    }
    // Nothing allowed: the platform keeps what the interface shows.
    m_InterfaceOrientation = InterfaceOrientationFromEngine(preferred);
}

// First half of a pair with DidRotateFromInterfaceOrientation, which turns animations back on and
// ends the keyboard's reorientation. The stored m_InterfaceOrientation is not touched here;
// SetInterfaceOrientation does that.
void OrvelViewControllerBase::WillRotateToInterfaceOrientation(int32_t interfaceOrientation)
{
    // Animations stay on during the turn only when the engine leaves autorotation to the system.
    SetViewAnimationsEnabled(EngineUseOSAutorotation() != 0);
    if (m_OrvelView != nullptr)
        m_OrvelView->WillRotateTo(EngineOrientationFromInterface(interfaceOrientation));
    KeyboardStartReorientation();
}

void OrvelViewControllerBase::DidRotateFromInterfaceOrientation(int32_t)
{
    // The layout is forced here only when the main view is itself the root view. The null test
    // matters because two unset pointers also compare equal. Layout comes before DidRotate, so the
    // view handles the end of the turn with its subviews already placed.
    if (m_View == m_OrvelView && m_OrvelView != nullptr)
        m_OrvelView->LayoutSubviews();
    if (m_OrvelView != nullptr)
        m_OrvelView->DidRotate();
    // Switched on unconditionally, whatever WillRotateToInterfaceOrientation chose, so a turn
    // without animation does not leave animations off afterwards.
    SetViewAnimationsEnabled(true);
    KeyboardFinishReorientation();
}

// The platform's handling runs first, here and in the three methods below, so observers of the
// notification are called after it.
void OrvelViewControllerBase::ViewWillAppear(bool animated)
{
    UIViewController::ViewWillAppear(animated);
    OrvelPostViewNotification(kOrvelMainViewWillAppear);
}

void OrvelViewControllerBase::ViewDidAppear(bool animated)
{
    UIViewController::ViewDidAppear(animated);
    OrvelPostViewNotification(kOrvelMainViewDidAppear);
}

void OrvelViewControllerBase::ViewWillDisappear(bool animated)
{
    UIViewController::ViewWillDisappear(animated);
    OrvelPostViewNotification(kOrvelMainViewWillDisappear);
}

void OrvelViewControllerBase::ViewDidDisappear(bool animated)
{
    UIViewController::ViewDidDisappear(animated);
    OrvelPostViewNotification(kOrvelMainViewDidDisappear);
}

std::unique_ptr<OrvelViewControllerBase> MakeViewController(ViewControllerClass& controllerClass)
{
    return std::make_unique<OrvelViewControllerBase>(controllerClass);
}

// Under the autorotation request, the engine's enabled flag for this orientation decides. Under
// another request, the orientation must match it exactly: request 3 accepts the one interface
// orientation that converts to 3.
int32_t DefaultShouldAutorotateToOrientation(const OrvelViewControllerBase&, int32_t interfaceOrientation)
{
    int32_t bit = 0;
    // One conversion yields both forms needed below: the engine's orientation number and, through
    // `bit`, its flag for EngineIsOrientationEnabled.
    const int32_t orientation = EngineOrientationFromInterface(interfaceOrientation, &bit);
    const int32_t request = EngineOrientationRequest();
    if (request == kViewAutorotationRequest)
        return EngineIsOrientationEnabled(bit) != 0 ? 1 : 0;
    return orientation == request ? 1 : 0;
}

int32_t DefaultSupportedOrientations(const OrvelViewControllerBase&, int32_t)
{
    const int32_t request = EngineOrientationRequest();
    if (request == kViewAutorotationRequest)
    {
        // The engine's flags are 1, 2, 4 and 8 for orientations 1 to 4, while the platform's mask
        // uses 2, 4, 8 and 16, so each one is translated instead of passing the flags through.
        // With nothing enabled the mask is 0.
        int32_t mask = 0;
        for (int32_t orientation = 1; orientation <= 4; ++orientation)
            if (EngineIsOrientationEnabled(1 << (orientation - 1)) != 0)
                mask |= InterfaceOrientationMask(orientation);
        return mask;
    }
    if (request >= 1 && request <= 4)
        return InterfaceOrientationMask(request);
    // A request outside 1 to 5, such as 0, is answered as portrait, so a value the switchless test
    // above does not know still yields a mask.
    return InterfaceOrientationMask(1);
}

int32_t DefaultShouldAutorotate(const OrvelViewControllerBase&, int32_t)
{
    return 1;
}

int32_t PrefersStatusBarHiddenFromInfo(const OrvelViewControllerBase&, int32_t)
{
    return ProcessStatusBarSettings().hidden ? 1 : 0;
}

int32_t PreferredStatusBarStyleFromInfo(const OrvelViewControllerBase&, int32_t)
{
    return ProcessStatusBarSettings().style;
}

// From 6.0 on the table gets no entry here, and Lookup then finds an inherited method if the
// question is asked after all.
void AddShouldAutorotateToOrientation(ViewControllerClass& controllerClass, ControllerMethod method)
{
    if (!GetSystemVersionFlags().atLeast60)
        controllerClass.AddMethod(ControllerSelector::kShouldAutorotateToInterfaceOrientation, method);
}

void AddOrientationMethods(ViewControllerClass& controllerClass, ControllerMethod supported,
                           ControllerMethod shouldAutorotate, ControllerMethod shouldAutorotateTo)
{
    AddShouldAutorotateToOrientation(controllerClass, shouldAutorotateTo);
    controllerClass.AddMethod(ControllerSelector::kSupportedInterfaceOrientations, supported);
    controllerClass.AddMethod(ControllerSelector::kShouldAutorotate, shouldAutorotate);
}

void AddStatusBarMethods(ViewControllerClass& controllerClass)
{
    controllerClass.AddMethod(ControllerSelector::kPrefersStatusBarHidden, PrefersStatusBarHiddenFromInfo);
    controllerClass.AddMethod(ControllerSelector::kPreferredStatusBarStyle, PreferredStatusBarStyleFromInfo);
}

void AddDefaultControllerMethods(ViewControllerClass& controllerClass)
{
    AddOrientationMethods(controllerClass, DefaultSupportedOrientations, DefaultShouldAutorotate,
                          DefaultShouldAutorotateToOrientation);
    AddStatusBarMethods(controllerClass);
}

// A missing "UIStatusBarHidden" counts as hidden, and a string "NO" makes the bar visible. A
// missing style, one that is not a string or one with another name keeps 0.
StatusBarSettings StatusBarSettingsFromInfo(const PropertyDictionary& info)
{
    StatusBarSettings settings;
    settings.hidden = InfoDictionaryBool(info, "UIStatusBarHidden", true);
    const auto style = info.find("UIStatusBarStyle");
    if (style != info.end() && style->second.kind == PropertyValue::kString &&
        (style->second.text == "UIStatusBarStyleBlackOpaque" || style->second.text == "UIStatusBarStyleBlackTranslucent"))
        settings.style = 1;
    return settings;
}

const StatusBarSettings& ProcessStatusBarSettings()
{
    // The reference stays valid for the process, and later changes to the dictionary do not show
    // up here.
    static const StatusBarSettings s_Settings = StatusBarSettingsFromInfo(MainBundleInfo());
    return s_Settings;
}
