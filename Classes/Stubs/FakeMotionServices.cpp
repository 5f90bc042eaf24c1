// Stands in for the shell's motion sensors and game controllers until they
// are built: nothing is started and nothing is read, but every call is
// counted so that tests can see the engine asked.
#include "Classes/Stubs/FakeMotionServices.h"
#include "Classes/Orvel/MotionSensors.h"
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

FakeMotionSwitches& FakeMotionSwitches::Instance()
{
    static FakeMotionSwitches s_Switches;
    return s_Switches;
}

void ClearGyroStartFlag()
{
    ++FakeMotionSwitches::Instance().gyroStartClears;
}

void OrvelStopMotionSensors()
{
    ++FakeMotionSwitches::Instance().stops;
}
