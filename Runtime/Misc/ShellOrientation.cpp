#include "Runtime/Misc/ShellOrientation.h"

namespace
{
ShellOrientationBackend* s_Backend = nullptr;
} // namespace

void SetShellOrientationBackend(ShellOrientationBackend* backend)
{
    s_Backend = backend;
}

void OrvelAttemptRotationToDeviceOrientation()
{
    if (s_Backend != nullptr)
        s_Backend->AttemptRotationToDeviceOrientation();
}
