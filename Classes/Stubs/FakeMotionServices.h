#pragma once

// The counts of the stand-in motion and game-controller services.
struct FakeMotionServices
{
    static FakeMotionServices& Instance();
    int motionStarts = 0;
    int motionPolls = 0;
    int gameControllerPolls = 0;
    // Run inside every motion poll (the engine polls once per polled frame).
    void (*onPoll)() = nullptr;
};

// The switches of the process entry and the delegate's end.
struct FakeMotionSwitches
{
    static FakeMotionSwitches& Instance();
    int gyroStartClears = 0;
    int stops = 0;
};
