#pragma once

// The shell's request to re-evaluate the interface orientation against the
// device's (after the autorotation mask changed). Does nothing while no shell
// is installed: without one there is no interface to turn.
void OrvelAttemptRotationToDeviceOrientation();

// The shell's view controllers, installed once they are built.
class ShellOrientationBackend
{
public:
    virtual void AttemptRotationToDeviceOrientation() = 0;

protected:
    ~ShellOrientationBackend() = default;
};

// Null takes it away again. The back end must outlive its use.
void SetShellOrientationBackend(ShellOrientationBackend* backend);
