#include "Runtime/Misc/FakeShellOrientation.h"
#include "Runtime/Misc/ShellOrientation.h"

namespace
{
int s_Attempts = 0;
}

void OrvelAttemptRotationToDeviceOrientation()
{
    ++s_Attempts;
}

int FakeShellRotationAttempts()
{
    return s_Attempts;
}
