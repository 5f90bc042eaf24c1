// Stands in for the splash screen and the activity indicator: nothing is
// drawn, every call is recorded for tests.
#include "Classes/Stubs/FakeSplashScreen.h"
#include "Classes/UI/SplashScreen.h"

FakeSplashScreen& FakeSplashScreen::Instance()
{
    static FakeSplashScreen s_Splash;
    return s_Splash;
}

void ShowSplashScreen()
{
    FakeSplashScreen::Instance().splashShown = true;
    ++FakeSplashScreen::Instance().shows;
}

void HideSplashScreen()
{
    FakeSplashScreen::Instance().splashShown = false;
    ++FakeSplashScreen::Instance().hides;
}

void ShowActivityIndicator(int32_t style)
{
    FakeSplashScreen::Instance().indicatorShown = true;
    FakeSplashScreen::Instance().indicatorStyle = style;
}

void HideActivityIndicator()
{
    FakeSplashScreen::Instance().indicatorShown = false;
}

int32_t SplashScreenControllerOrientation()
{
    return FakeSplashScreen::Instance().controllerOrientation;
}
