#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include "Platform/Foundation/PropertyFile.h"
#include "Platform/UIKit/UIViewController.h"

class OrvelView;
class OrvelViewControllerBase;
class UIView;


// The questions the platform asks a root view controller. Each class keeps
// its own table of answers; a class without an answer of its own inherits
// its superclass's.
enum class ControllerSelector
{
    kShouldAutorotateToInterfaceOrientation, // argument: interface orientation
    kSupportedInterfaceOrientations,         // interface-orientation mask
    kShouldAutorotate,
    kPrefersStatusBarHidden,
    kPreferredStatusBarStyle,                // 0 default, 1 light content
};
using ControllerMethod = int32_t (*)(const OrvelViewControllerBase& self, int32_t argument);

class ViewControllerClass
{
public:
    ViewControllerClass(std::string name, const ViewControllerClass* superclass);

    // Adds the method only where this class has none of its own for the
    // selector (an inherited one is overridden). True when added.
    bool AddMethod(ControllerSelector selector, ControllerMethod method);
    // This class's own method or the nearest superclass's; null when none.
    ControllerMethod Lookup(ControllerSelector selector) const;
    bool HasOwnMethod(ControllerSelector selector) const { return m_Methods.count(selector) != 0; }
    bool IsKindOf(const ViewControllerClass& other) const;
    const std::string& Name() const { return m_Name; }

private:
    std::string m_Name;
    const ViewControllerClass* m_Superclass;
    std::map<ControllerSelector, ControllerMethod> m_Methods;
};

// The platform's view controller class with its own defaults (every
// orientation, autorotation, a visible status bar in the default style),
// and the shell's classes derived from it.
ViewControllerClass& UIViewControllerClass();
ViewControllerClass& OrvelViewControllerBaseClass();
ViewControllerClass& OrvelDefaultViewControllerClass();
ViewControllerClass& OrvelPortraitOnlyViewControllerClass();
ViewControllerClass& OrvelPortraitUpsideDownOnlyViewControllerClass();
ViewControllerClass& OrvelLandscapeLeftOnlyViewControllerClass();
ViewControllerClass& OrvelLandscapeRightOnlyViewControllerClass();
// The fixed-orientation class for an engine orientation 1-4; null otherwise.
ViewControllerClass* FixedOrientationControllerClass(int32_t orientation);

// A root view controller hosting the main view. Its interface orientation
// is the platform's (1-4); the platform changes it through the rotation
// callbacks.
class OrvelViewControllerBase : public UIViewController
{
public:
    explicit OrvelViewControllerBase(ViewControllerClass& controllerClass);

    const ViewControllerClass& Class() const { return *m_Class; }
    // The answer of the class's method; `fallback` when the class has none.
    int32_t Send(ControllerSelector selector, int32_t argument, int32_t fallback) const;
    int32_t SupportedInterfaceOrientations() const;
    bool ShouldAutorotate() const;
    bool ShouldAutorotateToInterfaceOrientation(int32_t interfaceOrientation) const;
    bool PrefersStatusBarHidden() const;
    int32_t PreferredStatusBarStyle() const;

    // The main view, not owned.
    void AssignOrvelView(OrvelView* view) { m_OrvelView = view; }
    OrvelView* AssignedOrvelView() const { return m_OrvelView; }
    // The controller's view (the root view), not owned.
    void SetView(UIView* view) { m_View = view; }
    UIView* View() const { return m_View; }

    int32_t InterfaceOrientation() const { return m_InterfaceOrientation; }
    // The platform lays a new controller out in `preferred` when the
    // controller allows it, else in the first orientation it allows.
    void AdoptInterfaceOrientation(int32_t preferred);

    // The platform's rotation callbacks.
    virtual void WillRotateToInterfaceOrientation(int32_t interfaceOrientation);
    virtual void DidRotateFromInterfaceOrientation(int32_t previousInterfaceOrientation);
    void SetInterfaceOrientation(int32_t interfaceOrientation) { m_InterfaceOrientation = interfaceOrientation; }

    // The main view's appearance: each posts its notification
    // ("kOrvelMainViewWillAppear" ...) with the application delegate's root
    // view controller as object.
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;

private:
    ViewControllerClass* m_Class;
    OrvelView* m_OrvelView = nullptr;
    UIView* m_View = nullptr;
    int32_t m_InterfaceOrientation = 1;
};

std::unique_ptr<OrvelViewControllerBase> MakeViewController(ViewControllerClass& controllerClass);

// The methods the default controller (and the splash screen's) is given.
int32_t DefaultShouldAutorotateToOrientation(const OrvelViewControllerBase& self, int32_t interfaceOrientation);
int32_t DefaultSupportedOrientations(const OrvelViewControllerBase& self, int32_t);
int32_t DefaultShouldAutorotate(const OrvelViewControllerBase& self, int32_t);
int32_t PrefersStatusBarHiddenFromInfo(const OrvelViewControllerBase& self, int32_t);
int32_t PreferredStatusBarStyleFromInfo(const OrvelViewControllerBase& self, int32_t);

// The pre-6.0 question is only added on systems that still ask it.
void AddShouldAutorotateToOrientation(ViewControllerClass& controllerClass, ControllerMethod method);
void AddOrientationMethods(ViewControllerClass& controllerClass, ControllerMethod supported,
                           ControllerMethod shouldAutorotate, ControllerMethod shouldAutorotateTo);
void AddStatusBarMethods(ViewControllerClass& controllerClass);
void AddDefaultControllerMethods(ViewControllerClass& controllerClass);

// An information-dictionary flag: "YES", "true", a non-zero number are
// true; anything else false; `absent` when the key is missing.
bool InfoDictionaryBool(const PropertyDictionary& info, const char* key, bool absent);

// The status bar as the information dictionary sets it: hidden unless
// "UIStatusBarHidden" says otherwise; style 1 for the two black styles.
struct StatusBarSettings
{
    bool hidden = true;
    int32_t style = 0;
};
StatusBarSettings StatusBarSettingsFromInfo(const PropertyDictionary& info);
// The main bundle's, read on first use and kept for the process.
const StatusBarSettings& ProcessStatusBarSettings();
