#pragma once
#include "Platform/Foundation/PlatformError.h"
#include "Platform/UIKit/UIViewController.h"

class ADInterstitialAd;

class ADInterstitialAdDelegate
{
public:
    virtual ~ADInterstitialAdDelegate() = default;
    virtual bool InterstitialAdActionShouldBegin(ADInterstitialAd* ad, bool willLeaveApplication) = 0;
    virtual void InterstitialAdDidFail(ADInterstitialAd* ad, const PlatformError& error) = 0;
    virtual void InterstitialAdDidUnload(ADInterstitialAd* ad) = 0;
    virtual void InterstitialAdActionDidFinish(ADInterstitialAd* ad) = 0;
    virtual void InterstitialAdDidLoad(ADInterstitialAd* ad) = 0;
};

// A full-screen ad that shows nothing. Presenting it puts its own
// controller over the given one (whose view then disappears); closing it
// dismisses that controller and ends the action. Tests load, fail, unload
// and close it. Instances are counted so tests see replacements.
class ADInterstitialAd
{
public:
    ADInterstitialAd();
    ~ADInterstitialAd();
    ADInterstitialAd(const ADInterstitialAd&) = delete;
    ADInterstitialAd& operator=(const ADInterstitialAd&) = delete;

    static int LiveAds();
    static ADInterstitialAd* LastCreated();

    void SetDelegate(ADInterstitialAdDelegate* delegate) { m_Delegate = delegate; }
    ADInterstitialAdDelegate* Delegate() const { return m_Delegate; }
    bool IsLoaded() const { return m_Loaded; }
    // Over `controller`; false (nothing shown) when the ad is not loaded,
    // already shows or the controller already presents something.
    bool PresentFromViewController(UIViewController* controller);
    // The ad's controller is presented: a presenter that goes, or that
    // dismisses it itself, ends the showing.
    bool IsShowing() const { return m_AdController.PresentingViewController() != nullptr; }

    // Test side.
    void Load();
    void Fail(const PlatformError& error);
    void Unload();
    // The user taps the showing ad; true when the delegate lets it begin.
    bool Tap(bool willLeaveApplication);
    // The user closes the ad: it goes and the delegate hears the end.
    void Close();

private:
    ADInterstitialAdDelegate* m_Delegate = nullptr;
    bool m_Loaded = false;
    // Where the ad shows is asked of this controller each time, never held:
    // it forgets its presenter when that goes.
    UIViewController m_AdController;
};
