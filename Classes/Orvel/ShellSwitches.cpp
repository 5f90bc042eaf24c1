#include "Classes/Orvel/ShellSwitches.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
ShellSwitches s_Switches;
}

ShellSwitches ParseShellSwitches(int argc, const char* const* argv)
{
    ShellSwitches switches;
    switches.fromProcessEntry = true;
    for (int i = 1; i < argc && argv != nullptr; ++i)
    {
        const char* argument = argv[i];
        if (argument == nullptr)
            continue;
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(argument, "-headless") == 0)
            switches.headless = true;
        else if (std::strcmp(argument, "-frames") == 0)
        {
            char* end = nullptr;
            errno = 0;
            const long long frames = value != nullptr ? std::strtoll(value, &end, 10) : 0;
            if (value == nullptr || end == value || *end != '\0' || errno != 0 || frames < 1)
                std::fprintf(stderr, "-frames needs a positive number of frames; \"%s\" is left out\n", value != nullptr ? value : "");
            else
                switches.frames = frames;
            if (value != nullptr)
                ++i;
        }
        else if (std::strcmp(argument, "-screenshot") == 0)
        {
            if (value == nullptr || value[0] == '\0')
                std::fprintf(stderr, "-screenshot needs the path of a PNG file\n");
            else
            {
                switches.screenshot = value;
                ++i;
            }
        }
    }
    return switches;
}

void SetShellSwitches(const ShellSwitches& switches)
{
    s_Switches = switches;
}

const ShellSwitches& GetShellSwitches()
{
    return s_Switches;
}

uint64_t FrameLimitForRun(const ShellSwitches& switches, bool windowOpened)
{
    if (!switches.fromProcessEntry)
        return 0;
    if (switches.frames > 0)
        return static_cast<uint64_t>(switches.frames);
    return windowOpened ? 0 : kHeadlessDefaultFrames;
}
