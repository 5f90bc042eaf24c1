#pragma once
#include <cstdint>

// Stands in for the splash screen and its activity indicator until they
// land: records what the shell asked.
struct FakeSplashScreen
{
    static FakeSplashScreen& Instance();
    bool splashShown = false;
    bool indicatorShown = false;
    int32_t indicatorStyle = 0;
    int shows = 0;
    int hides = 0;
    // What the splash screen's controller shows.
    int32_t controllerOrientation = 1;
};
