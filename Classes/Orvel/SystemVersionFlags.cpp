/*
 * Turns a dotted version text into yes-or-no flags by comparing it part by part as numbers. The
 * flags are kept for the whole process; GetSystemVersionFlags computes them on first use unless
 * InitSystemVersionFlags has already run. A later InitSystemVersionFlags call overwrites them all.
 */
#include "Classes/Orvel/SystemVersionFlags.h"
#include <cstdlib>
#include "Platform/UIKit/DeviceFacts.h"

namespace
{
bool s_Initialized = false;
SystemVersionFlags s_Flags;

// The next numeric part of a dotted text from `at`, 0 past its end.
long NextPart(const std::string& text, size_t& at)
{
    if (at >= text.size())
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + at, &end, 10);
    at = static_cast<size_t>(end - text.c_str());
    // Skips whatever follows the digits, so "3b2" counts as 3, then the dot, ready for the next
    // part.
    while (at < text.size() && text[at] != '.')
        ++at;
    if (at < text.size())
        ++at;
    return value;
}
} // namespace

int CompareSystemVersions(const std::string& a, const std::string& b)
{
    size_t atA = 0;
    size_t atB = 0;
    // Runs until both texts are used up; the shorter one supplies zeros, so "9" equals "9.0", and
    // "8.10" ranks above "8.2".
    while (atA < a.size() || atB < b.size())
    {
        const long partA = NextPart(a, atA);
        const long partB = NextPart(b, atB);
        if (partA != partB)
            return partA < partB ? -1 : 1;
    }
    return 0;
}

void InitSystemVersionFlags(const std::string& systemVersion)
{
    s_Flags.atLeast60 = CompareSystemVersions(systemVersion, "6.0") >= 0;
    s_Flags.atLeast70 = CompareSystemVersions(systemVersion, "7.0") >= 0;
    s_Flags.atLeast80 = CompareSystemVersions(systemVersion, "8.0") >= 0;
    s_Flags.atLeast81 = CompareSystemVersions(systemVersion, "8.1") >= 0;
    s_Flags.atLeast82 = CompareSystemVersions(systemVersion, "8.2") >= 0;
    s_Flags.atLeast90 = CompareSystemVersions(systemVersion, "9.0") >= 0;
    s_Initialized = true;
}

std::string ShellSystemVersion()
{
    return CurrentDeviceFacts().interfaceVersion;
}

const SystemVersionFlags& GetSystemVersionFlags()
{
    if (!s_Initialized)
        InitSystemVersionFlags(ShellSystemVersion());
    return s_Flags;
}
