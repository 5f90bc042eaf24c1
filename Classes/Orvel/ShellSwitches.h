#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
    // "-bundle <folder>": the bundle folder (as $ORVEL_BUNDLE names it).
    std::string bundle;
    // "-fastframes": every frame moves the engine's clock by
    // kFixedFrameSeconds, whatever the wall clock says. Without a window the
    // frames also run back to back, not at the display's refresh.
    bool fastFrames = false;
    // "-dumpframes K" (may be repeated): shown frame K is read back and
    // written as "frame-K.png" in the working folder.
    std::vector<int64_t> dumpFrames;
    // "-input <file>": recorded buttons, axes and touches replayed frame by
    // frame (see RecordedInput.h).
    std::string inputFile;
    // "-screen WxH@S" (may be repeated): the values in the order given. The
    // platform's screen reads and reports them, so the last one it can use
    // wins (see ConfigureMainScreenFromSwitches).
    std::vector<std::string> screens;
};

// The frame time of a "-fastframes" run.
constexpr double kFixedFrameSeconds = 1.0 / 60.0;

// Where "-dumpframes K" writes frame K: "frame-K.png" in the working folder.
std::string DumpFramePath(uint64_t frame);

// Reads the switches; a bad value ("-frames", "-dumpframes", a switch without
// its argument) is reported on standard error and left out, and so is, once,
// an argument that is neither the player's nor the engine's. A switch given
// again replaces the earlier value ("-dumpframes" adds one). The argument
// after a switch that takes a value is never taken as that value when it is
// itself one of the player's or the engine's switches: the value counts as
// missing and the switch after it is read.
ShellSwitches ParseShellSwitches(int argc, const char* const* argv);
// Gives the platform's main screen each "-screen" value in order: a value it
// cannot use is reported and leaves the screen as it was, so the last usable
// one wins. Nothing changes without "-screen".
void ConfigureMainScreenFromSwitches(const ShellSwitches& switches);
void SetShellSwitches(const ShellSwitches& switches);
const ShellSwitches& GetShellSwitches();

// The frames a run lasts: the switch when given, else 300 when headless
// (a headless player must end by itself), else no limit (0).
uint64_t FrameLimitForRun(const ShellSwitches& switches, bool windowOpened);
constexpr uint64_t kHeadlessDefaultFrames = 300;
