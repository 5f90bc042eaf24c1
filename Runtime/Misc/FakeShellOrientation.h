#pragma once
// Stand-in for the shell's view controllers until they are built: counts
// the rotation attempts asked of the shell.
int FakeShellRotationAttempts();
