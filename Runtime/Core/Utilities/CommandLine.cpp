/*
 * Keeps a borrowed pointer to the process arguments and answers questions about them by scanning
 * the list anew on each call, through one shared test for a dash plus a name.
 * StoreProcessArguments has to run first: until then the count is 0, so no flag is found and the
 * session counts as interactive. The two mode flags are read once at that moment and kept, since
 * IsInteractiveSession looks at those rather than at the arguments.
 */
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
int s_ArgumentCount = 0;
const char* const* s_Arguments = nullptr;
bool s_BatchMode = false;
bool s_Automated = false;

bool IsOption(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && CompareCaseInsensitive(argument + 1, name) == 0;
}
} // namespace

void StoreProcessArguments(int argc, const char* const* argv)
{
    s_ArgumentCount = argv != nullptr && argc > 0 ? argc : 0;
    s_Arguments = argv;
    // These scans read the count and pointer set just above, so they must come after them.
    s_BatchMode = HasCommandLineFlag("batchmode");
    s_Automated = HasCommandLineFlag("automated");
}

bool IsEngineCommandLineSwitch(const char* argument, bool* takesValue)
{
    static const struct
    {
        const char* name;
        bool takesValue;
    } kSwitches[] = {{"batchmode", false}, {"automated", false}, {"fmodprofiler", false}, {"fmoddebuglevel", true}};
    for (const auto& known : kSwitches)
    {
        if (IsOption(argument, known.name))
        {
            if (takesValue != nullptr)
                *takesValue = known.takesValue;
            return true;
        }
    }
    return false;
}

bool HasCommandLineFlag(const char* name)
{
    if (name == nullptr)
        return false;
    for (int i = 0; i < s_ArgumentCount; ++i)
        if (IsOption(s_Arguments[i], name))
            return true;
    return false;
}

bool IsInteractiveSession()
{
    return !s_BatchMode && !s_Automated;
}

std::vector<std::string> CommandLineValuesOf(const char* name)
{
    std::vector<std::string> values;
    if (name == nullptr)
        return values;
    values.reserve(s_ArgumentCount);
    bool seen = false;
    for (int i = 0; i < s_ArgumentCount; ++i)
    {
        const char* argument = s_Arguments[i];
        if (argument == nullptr)
            continue;
        if (!seen)
        {
            seen = IsOption(argument, name);
            continue;
        }
        // A value that starts with a dash, such as a negative number, also ends the list: "-size 4
        // -1" yields just "4" for "size".
        if (argument[0] == '-')
            break;
        values.emplace_back(argument);
    }
    return values;
}

std::string CommandLineValueOf(const char* name)
{
    std::vector<std::string> values = CommandLineValuesOf(name);
    return values.empty() ? std::string() : values.front();
}
