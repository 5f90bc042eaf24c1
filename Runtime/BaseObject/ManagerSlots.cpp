#include <string>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/ObjectWorldShutdown.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// The class each slot holds, by registered name: a class that is not
// compiled into the program leaves its slot's class id at -1.
const char* const kManagerSlotClassNames[kManagerSlotCount] = {
    // Global managers.
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "DurnexManager",
    "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings",
    "QualitySettings", "ResourceManager", "NetworkManager", "MasterServerInterface", "NavMeshLayers",
    "Physics2DSettings",
    // Level managers.
    "SceneSettings", "RenderSettings", "HaloManager", "LightmapSettings", "NavMeshSettings",
};

constexpr ManagerSlots MakeEmptySlots()
{
    ManagerSlots slots{};
    for (int i = 0; i < kManagerSlotCount; ++i)
    {
        slots.managers[i] = nullptr;
        slots.classIds[i] = -1;
    }
    return slots;
}

// Constant-initialised, so it is valid before any static constructor runs.
constinit ManagerSlots s_ManagerSlots = MakeEmptySlots();

[[gnu::cold, gnu::noinline]] void ReportInvalidSlot(int slot)
{
    ErrorString(FormatString("Manager slot %d does not exist (slots are 0 to %d)", slot, kManagerSlotCount - 1));
}

// The check stays inline and the report out of line: script calls ask for a
// manager slot on every lookup of a class or component.
inline bool IsValidSlot(int slot)
{
    if (slot >= 0 && slot < kManagerSlotCount) [[likely]]
        return true;
    ReportInvalidSlot(slot);
    return false;
}
} // namespace

void InitManagerSlots()
{
    for (ClassID& classId : s_ManagerSlots.classIds)
        classId = -1;
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        s_ManagerSlots.classIds[slot] = ClassNameToId(kManagerSlotClassNames[slot]);
}

void ClearManagerSlots()
{
    s_ManagerSlots = MakeEmptySlots();
}

Object* ManagerSlotAt(int slot)
{
    return IsValidSlot(slot) ? s_ManagerSlots.managers[slot] : nullptr;
}

Object* ManagerSlotAtUntyped(int slot)
{
    return ManagerSlotAt(slot);
}

Object* ManagerSlotAtThunk(int slot)
{
    return ManagerSlotAtUntyped(slot);
}

bool IsManagerSlotFilled(int slot)
{
    return IsValidSlot(slot) && s_ManagerSlots.managers[slot] != nullptr;
}

void SetManagerInContext(int slot, Object* manager)
{
    if (IsValidSlot(slot))
        s_ManagerSlots.managers[slot] = manager;
}

ManagerSlots& GetManagerContext()
{
    return s_ManagerSlots;
}
