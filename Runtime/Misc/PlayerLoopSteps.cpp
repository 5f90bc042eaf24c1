#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"

namespace
{
PlayerLoopSteps s_Steps = {};

void EmptyEveryStep()
{
    s_Steps = PlayerLoopSteps{};
}
RegisterStartupShutdown s_RegisterStepReset(nullptr, &EmptyEveryStep, 0);
} // namespace

PlayerLoopSteps& GetPlayerLoopSteps()
{
    return s_Steps;
}
