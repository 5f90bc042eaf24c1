#pragma once
#include "Runtime/Misc/ShellOrientation.h"

// Stand-in for the shell's view controllers in tests: counts the rotation
// attempts asked of the shell.
class FakeShellOrientation : public ShellOrientationBackend
{
public:
    void AttemptRotationToDeviceOrientation() override { ++m_Attempts; }

    int m_Attempts = 0;
};

// The attempts the process's stand-in has counted. The first call installs the
// stand-in, and it stays installed for the process: attempts made before it
// are not counted.
inline int FakeShellRotationAttempts()
{
    static FakeShellOrientation s_Shell;
    SetShellOrientationBackend(&s_Shell);
    return s_Shell.m_Attempts;
}
