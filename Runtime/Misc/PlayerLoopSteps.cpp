#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"
#include "Runtime/Streaming/WebStream.h"

namespace
{
// The entries of the subsystems built so far; the others stay empty.
PlayerLoopSteps LandedSteps()
{
    PlayerLoopSteps steps = {};
    steps.integrateStreamedArchives = &UpdateWebStreams;
    return steps;
}

PlayerLoopSteps s_Steps = LandedSteps();

void ResetToLandedSteps()
{
    s_Steps = LandedSteps();
}
RegisterStartupShutdown s_RegisterStepReset(nullptr, &ResetToLandedSteps, 0);
} // namespace

PlayerLoopSteps& GetPlayerLoopSteps()
{
    return s_Steps;
}
