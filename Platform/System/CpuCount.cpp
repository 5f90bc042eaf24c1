#include "Platform/System/PlatformSystem.h"
#include <cerrno>
#include <sched.h>
#include <unistd.h>

int GetCpuCount()
{
    // The processors this process may use, which containers and taskset
    // narrow; the set is grown for machines beyond the default 1,024.
    for (int capacity = CPU_SETSIZE; capacity <= (1 << 20); capacity *= 2)
    {
        cpu_set_t* set = CPU_ALLOC(capacity);
        if (set == nullptr)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(capacity);
        CPU_ZERO_S(bytes, set);
        const int result = sched_getaffinity(0, bytes, set);
        const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (result == 0)
            return count;
        if (errno != EINVAL)
            break;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 0;
}
