#pragma once
// Counts (and, on request, records) the 2D ray casts script code makes: the engine's own native body of
// the cast stays in place and is called through a counting forwarder
// registered under the call's name. Installed for every game test before any
// cast, so the script call's slot (resolved once per process) always holds
// the forwarder.
#include <cstdint>
#include <vector>
#include "Runtime/Durnex/InternalCalls.h"

class RaycastCounter
{
public:
    static constexpr const char* kCallName = "OrvelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast";

    static void Install()
    {
        const void* current = ResolveInternalCallEntry(kCallName);
        if (current != nullptr && current != reinterpret_cast<const void*>(&Forward))
            Real() = reinterpret_cast<Entry>(const_cast<void*>(current));
        RegisterInternalCall(kCallName, reinterpret_cast<const void*>(&Forward));
        Count() = 0;
    }

    static int64_t& Count()
    {
        static int64_t s_Count = 0;
        return s_Count;
    }

    // One cast as it was asked for.
    struct Cast
    {
        float origin[2];
        float direction[2];
        float distance;
        int32_t mask;
    };
    // While set, every cast is also written here (a benchmark replays them).
    static std::vector<Cast>*& Recording()
    {
        static std::vector<Cast>* s_Recording = nullptr;
        return s_Recording;
    }

private:
    // The native body's signature: origin, direction, distance, mask, depth range, hit record.
    using Entry = void (*)(void*, void*, float, int32_t, float, float, void*);

    static Entry& Real()
    {
        static Entry s_Real = nullptr;
        return s_Real;
    }
    static void Forward(void* origin, void* direction, float distance, int32_t mask, float minDepth, float maxDepth, void* hit)
    {
        ++Count();
        if (std::vector<Cast>* recording = Recording())
        {
            const float* o = static_cast<const float*>(origin);
            const float* d = static_cast<const float*>(direction);
            recording->push_back(Cast{{o[0], o[1]}, {d[0], d[1]}, distance, mask});
        }
        Real()(origin, direction, distance, mask, minDepth, maxDepth, hit);
    }
};
