#pragma once
// Counts (and, on request, records) the 2D ray casts script code makes
// between Install and Remove: the engine's own native body of the cast stays
// in place and is called through a counting switch registered under the
// call's name (SwitchedInternalCall.h), which every engine start of the tests
// installs, so the script call's slot (resolved once per process) always
// holds it.
#include <cstdint>
#include <vector>
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "ScriptAPI/MathValues.h"

class RaycastCounter
{
public:
    static constexpr const char* kCallName = "OrvelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast";

    static void Install()
    {
        InstallSwitch();
        Count() = 0;
        On() = true;
    }
    static void Remove() { On() = false; }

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
    static bool& On()
    {
        static bool s_On = false;
        return s_On;
    }
    static bool IsOn() { return On(); }
    static void InstallSwitch() { SwitchedInternalCall<&Forward>::Install(kCallName, &IsOn); }
    // The native body's signature: origin, direction, distance, mask, depth range, hit record.
    static void Forward(OrvelEngine::Vector2* origin, OrvelEngine::Vector2* direction, float distance, int32_t mask, float minDepth,
                        float maxDepth, OrvelEngine::RaycastHit2D* hit)
    {
        ++Count();
        if (std::vector<Cast>* recording = Recording())
            recording->push_back(Cast{{origin->x, origin->y}, {direction->x, direction->y}, distance, mask});
        SwitchedInternalCall<&Forward>::CallReplaced(origin, direction, distance, mask, minDepth, maxDepth, hit);
    }
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitch);
};
