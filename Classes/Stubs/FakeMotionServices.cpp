// Stands in for the shell's motion sensors and game controllers until they
// are built: nothing is started and nothing is read, but every call is
// counted so that tests can see the engine asked.
#include "Classes/Stubs/FakeMotionServices.h"
#include "Platform/UIKit/ShellServices.h"

FakeMotionServices& FakeMotionServices::Instance()
{
    static FakeMotionServices s_Services;
    return s_Services;
}

void OrvelPollGameControllers()
{
    ++FakeMotionServices::Instance().gameControllerPolls;
}

void OrvelStartMotionSensors()
{
    ++FakeMotionServices::Instance().motionStarts;
}

void OrvelPollGyroAndMotion()
{
    FakeMotionServices& services = FakeMotionServices::Instance();
    ++services.motionPolls;
    if (services.onPoll != nullptr)
        services.onPoll();
}
