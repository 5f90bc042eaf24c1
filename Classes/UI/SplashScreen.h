#pragma once
#include <cstdint>

// The splash screen shown over the window from launch until the game's
// first frame, and the loading activity indicator on it.
void ShowSplashScreen();
void HideSplashScreen();
// Style -1: none was configured (the information dictionary lacks
// "Orvel_LoadingActivityIndicatorStyle").
void ShowActivityIndicator(int32_t style);
void HideActivityIndicator();
// The engine orientation id (1-4) the splash screen's controller shows.
int32_t SplashScreenControllerOrientation();
