#include "Runtime/Misc/ShellOrientation.h"

namespace
{
ShellOrientationBackend* s_OrientationBackend = nullptr;
} // namespace

void SetShellOrientationBackend(ShellOrientationBackend* backend)
{
    s_OrientationBackend = backend;
}

void OrvelAttemptRotationToDeviceOrientation()
{
    if (s_OrientationBackend != nullptr)
        s_OrientationBackend->AttemptRotationToDeviceOrientation();
}
