#include "Classes/Orvel/ShellSwitches.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <algorithm>
#include <utility>
#include <vector>
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Core/Utilities.h"

namespace
{
ShellSwitches s_Switches;

// A positive frame number, or -1 (reported) for anything else.
int64_t ParseFrameNumber(const char* option, const char* value)
{
    char* end = nullptr;
    errno = 0;
    const long long frames = value != nullptr ? std::strtoll(value, &end, 10) : 0;
    if (value == nullptr || end == value || *end != '\0' || errno != 0 || frames < 1)
    {
        std::fprintf(stderr, "%s needs a positive frame number; \"%s\" is left out\n", option, value != nullptr ? value : "");
        return -1;
    }
    return frames;
}

const char* const kPlayerSwitches[] = {"-headless", "-frames", "-screenshot", "-fastframes",
                                       "-dumpframes", "-bundle", "-input", "-screen"};

// One of the player's switches (as the parser compares them) or the engine's.
bool IsKnownSwitch(const char* argument)
{
    for (const char* known : kPlayerSwitches)
    {
        if (std::strcmp(argument, known) == 0)
            return true;
    }
    return IsEngineCommandLineSwitch(argument, nullptr);
}

// The folder a file path names ("." for a bare file name).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The argument of a switch that names a file or folder; empty (reported)
// when missing.
std::string ParsePathArgument(const char* option, const char* value, const char* what)
{
    if (value == nullptr || value[0] == '\0')
    {
        std::fprintf(stderr, "%s needs %s\n", option, what);
        return std::string();
    }
    return value;
}
} // namespace

std::string DumpFramePath(uint64_t frame)
{
    return "frame-" + std::to_string(frame) + ".png";
}

ShellSwitches ParseShellSwitches(int argc, const char* const* argv)
{
    ShellSwitches switches;
    switches.fromProcessEntry = true;
    // Each argument the player does not know is reported once.
    std::vector<std::string> reported;
    for (int i = 1; i < argc && argv != nullptr; ++i)
    {
        const char* argument = argv[i];
        if (argument == nullptr)
            continue;
        // The next argument, unless it is a switch of its own: then the value
        // is missing, reported as such, and that switch is read next.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value != nullptr && IsKnownSwitch(value))
            value = nullptr;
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
                // The file is written at the end of the run, on the engine's
                // worker: a folder it cannot be written to is said now.
                const std::string folder = FolderOf(value);
                if (access(folder.c_str(), W_OK) != 0)
                    std::fprintf(stderr, "-screenshot cannot write \"%s\": the folder \"%s\" %s; it is left out\n", value,
                                 folder.c_str(), errno == ENOENT ? "does not exist" : "cannot be written to");
                else
                    switches.screenshot = value;
            }
            // An empty path given is still the switch's value: said once, above.
            if (value != nullptr)
                ++i;
        }
        else if (std::strcmp(argument, "-fastframes") == 0)
            switches.fastFrames = true;
        else if (std::strcmp(argument, "-dumpframes") == 0)
        {
            const int64_t frame = ParseFrameNumber(argument, value);
            if (frame > 0)
                switches.dumpFrames.push_back(frame);
            if (value != nullptr)
                ++i;
        }
        else if (std::strcmp(argument, "-bundle") == 0 || std::strcmp(argument, "-input") == 0)
        {
            const bool bundle = argument[1] == 'b';
            std::string path = ParsePathArgument(argument, value, bundle ? "the bundle's folder" : "the recorded input's file");
            if (!path.empty())
                (bundle ? switches.bundle : switches.inputFile) = std::move(path);
            // An empty path given is still the switch's value: said once, above.
            if (value != nullptr)
                ++i;
        }
        else if (std::strcmp(argument, "-screen") == 0)
        {
            // Read by the platform's screen, which reports a bad value itself
            // but never sees a missing one.
            if (value != nullptr)
            {
                switches.screens.emplace_back(value);
                ++i;
            }
            else
                std::fprintf(stderr, "-screen needs the screen as WIDTHxHEIGHT@SCALE; the default screen is kept\n");
        }
        else
        {
            bool takesValue = false;
            if (IsEngineCommandLineSwitch(argument, &takesValue))
            {
                if (takesValue && value != nullptr && value[0] != '-')
                    ++i;
            }
            else if (std::find(reported.begin(), reported.end(), argument) == reported.end())
            {
                reported.emplace_back(argument);
                std::fprintf(stderr, "%s \"%s\" is not one the player knows; it is left out\n",
                             argument[0] == '-' ? "The switch" : "The argument", argument);
            }
        }
    }
    return switches;
}

void ConfigureMainScreenFromSwitches(const ShellSwitches& switches)
{
    // Through the platform's own reading of the option, which also makes the
    // screen keep the shape it was given.
    for (const std::string& screen : switches.screens)
    {
        const char* const arguments[] = {"player", "-screen", screen.c_str()};
        UIScreen::ConfigureMainScreenFromArguments(3, arguments);
    }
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
