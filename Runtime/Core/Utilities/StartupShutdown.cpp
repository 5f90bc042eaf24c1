#include "Runtime/Core/Utilities/StartupShutdown.h"
#include <algorithm>
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
struct StartupShutdownEntry
{
    int order;
    StartupShutdownFunction startup;
    StartupShutdownFunction shutdown;
};

// Plain static data (zero-initialised before any constructor runs), so
// registrations from static constructors in any order find it ready.
struct StartupShutdownTable
{
    int count;
    StartupShutdownEntry entries[kMaxStartupShutdownCallbacks];
};

StartupShutdownTable s_Table;
} // namespace

bool AddStartupShutdownCallbacks(const void* registration, StartupShutdownFunction startup,
                                 StartupShutdownFunction shutdown, int order)
{
    if (s_Table.count >= kMaxStartupShutdownCallbacks)
    {
        // Refused rather than written past the table; the literal keeps this
        // safe before the memory manager exists.
        LogMessage("Too many start-up and shutdown callbacks: the table holds 40 entries, the registration is ignored",
                   0, "", __LINE__, kLogModeError, 0, 0);
        return false;
    }
    s_Table.entries[s_Table.count] = {order, startup, shutdown};
    ++s_Table.count;
    return true;
}

void RunStartupCallbacks()
{
    if (s_Table.count == 0)
        return;
    std::sort(s_Table.entries, s_Table.entries + s_Table.count,
              [](const StartupShutdownEntry& a, const StartupShutdownEntry& b) { return a.order < b.order; });
    // The count is read on every step: entries added by a callback run too.
    for (int i = 0; i < s_Table.count; ++i)
    {
        if (s_Table.entries[i].startup != nullptr)
            s_Table.entries[i].startup();
    }
}

void RunShutdownCallbacks()
{
    for (int i = s_Table.count - 1; i >= 0; --i)
    {
        if (s_Table.entries[i].shutdown != nullptr)
            s_Table.entries[i].shutdown();
    }
}
