#pragma once
#include <cstdint>
#include <string>

// The player's own command-line switches. The shell reads them; they stay
// in the arguments the engine sees.
struct ShellSwitches
{
    // Set by the process entry: switches only count for the real player.
    bool fromProcessEntry = false;
    // "-headless": the window is never opened.
    bool headless = false;
    // "-frames N": the application terminates after the Nth presented
    // frame; -1 when not given.
    int64_t frames = -1;
    // "-screenshot <png>": a screenshot filed before the last frame.
    std::string screenshot;
};

// Reads the switches; a bad "-frames" value is reported on standard error
// and left out.
ShellSwitches ParseShellSwitches(int argc, const char* const* argv);
void SetShellSwitches(const ShellSwitches& switches);
const ShellSwitches& GetShellSwitches();

// The frames a run lasts: the switch when given, else 300 when headless
// (a headless player must end by itself), else no limit (0).
uint64_t FrameLimitForRun(const ShellSwitches& switches, bool windowOpened);
constexpr uint64_t kHeadlessDefaultFrames = 300;
