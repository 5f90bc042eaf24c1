#pragma once
#include <cstdint>

// Stands in for the splash screen, its activity indicator and the root
// view controllers until the views land: records what the shell asked.
struct FakeSplashScreen
{
    static FakeSplashScreen& Instance();
    bool splashShown = false;
    bool indicatorShown = false;
    int32_t indicatorStyle = 0;
    int shows = 0;
    int hides = 0;
    // What the splash screen's and an automatic-rotation controller show.
    int32_t controllerOrientation = 1;
    int rotationAttempts = 0;
    int32_t statusBarOrientation = 1;
    int keyboardInitializations = 0;
    int keyboardReorientations = 0;
};
