#pragma once
#include <cstdint>
#include <memory>
#include "Classes/UI/OrvelViewController.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIImageView.h"

class UIWindow;

// The splash shown over the window from launch until the game's first
// frame: the launch picture the platform would have chosen for this device,
// screen, system and orientation (a "png" resource of the bundle), or the
// "LaunchScreen" interface file; and the loading activity indicator on it.

// The splash view: one shared instance while the splash shows. It holds
// either an image view or the interface file's view, never both.
class SplashScreen : public UIImageView
{
public:
    SplashScreen(float x, float y, float width, float height) : UIImageView(x, y, width, height) {}
    ~SplashScreen() override;

    static SplashScreen* Instance();

    // Shows the launch picture (or the interface file) for an engine
    // orientation id.
    void UpdateOrientation(int32_t orientation);
    // The content fills the splash's bounds.
    void LayoutSubviews() override;
    // Lets the picture go.
    void UnloadImage();
    // Takes the image view and the interface file's view away.
    void FreeSubviews();

    UIImageView* LaunchImageView() const { return m_ImageView.get(); }
    UIView* LaunchScreenView() const { return m_XibView.get(); }
    // The name of the last launch picture looked up ("" for the interface file).
    const std::string& LaunchImageName() const { return m_LaunchImageName; }

private:
    std::unique_ptr<UIImageView> m_ImageView;
    std::unique_ptr<UIView> m_XibView;
    std::string m_LaunchImageName;
};

// The splash's root view controller: one shared instance while the splash
// shows, answering with the orientations the application declares.
class SplashScreenController : public OrvelViewControllerBase
{
public:
    SplashScreenController();
    ~SplashScreenController() override;

    static SplashScreenController* Instance();

    // Builds the splash on the window.
    void Create(UIWindow* window);
    // A rotating splash changes its picture; a fixed one turns back into
    // the orientation it is shown in.
    void WillRotateToInterfaceOrientation(int32_t interfaceOrientation) override;
    void DidRotateFromInterfaceOrientation(int32_t previousInterfaceOrientation) override;
};
ViewControllerClass& SplashScreenControllerClass();

// The spinning indicator, centred on the view it is shown on.
class ActivityIndicator : public UIActivityIndicatorView
{
public:
    explicit ActivityIndicator(int style) : UIActivityIndicatorView(style) {}
    ~ActivityIndicator() override;

    static ActivityIndicator* Instance();
    void Show(UIView* parent);
    void LayoutSubviews() override;

private:
    UIView* m_Parent = nullptr;
};

// What `create:` worked out for this process's splash.
struct SplashScreenState
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeRight = false;
    bool landscapeLeft = false;
    bool rotating = false;
    bool launchScreenFile = false;
    bool forcedLandscape = false;
};
const SplashScreenState& GetSplashScreenState();

// Shows the splash on the window, its controller as the window's root.
void ShowSplashScreen(UIWindow* window);
void HideSplashScreen();
// A style below 0 shows nothing (-1: the information dictionary names none
// in "Orvel_LoadingActivityIndicatorStyle"); so does a second call while
// the indicator shows.
void ShowActivityIndicator(UIView* parent, int32_t style);
void HideActivityIndicator();
// The interface orientation the splash's controller shows; 1 without a splash.
int32_t SplashScreenControllerOrientation();
