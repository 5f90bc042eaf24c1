/*
 * Compile-time parameters turn one class template into a manager class per slot, and each
 * overridden call appends a line to one process-wide list that tests read back. A table pairs slot
 * numbers with class ids, names and registration functions. The fixture walks that table to add
 * class callbacks, then runs the registrations, sets up the slots and runs the class inits, in
 * that order. Its private base shuts the engine down when the fixture is destroyed.
 */
#pragma once
// Stand-ins for the concrete managers of the 22 slots, registered under the
// slot table's class names and ids, and the fixture that starts the engine
// with them (the real TagManager holds slot 2).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace manager_test
{
// A class name as a template argument.
template<size_t N>
struct FixedName
{
    // Public because a type used as a template argument must have only public members.
    char text[N];
    // N is deduced from the literal and counts its terminating zero, so "TimeManager" gives N = 12
    // and text can be used as a C string.
    constexpr FixedName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// What happened to stand-in managers, in order: "<Name>.<call>".
inline std::vector<std::string>& Calls()
{
    // Built on first use and kept for the whole process, so entries outlive an engine run until
    // StartEngine clears them.
    static std::vector<std::string> calls;
    return calls;
}

// A concrete manager of class `Id` named `Name`, derived from `Base`.
template<ClassID Id, FixedName Name, class Base>
class StandInManager : public Base
{
public:
    typedef Base Super;
    static constexpr ClassID kClassID = Id;
    // Name is a template parameter object with static storage, so the returned pointer stays valid
    // for the whole program.
    static const char* GetClassStringStatic() { return Name.text; }
    ClassID GetClassID() const override { return kClassID; }

    StandInManager(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<StandInManager>(&ProduceObject<StandInManager>, false); }
    // Only notes RegisterClass for later; the class is registered when StartEngine reaches
    // CallAllClassRegistrations.
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }

    void ResetToDefaults() override { Calls().push_back(std::string(Name.text) + ".ResetToDefaults"); }
    void AwakeAfterLoad(AwakeMode mode) override
    {
        ++awakeCount;
        lastAwakeMode = mode;
        Calls().push_back(std::string(Name.text) + ".AwakeAfterLoad(" + std::to_string(mode) + ")");
    }
    // The name goes into the entry as a C string, so it must not be null; it is not stored in the
    // object.
    void SetName(const char* name) override { Calls().push_back(std::string(Name.text) + ".SetName(" + name + ")"); }

    // Each StandInManager level has its own counters. On a DerivedTimeManagerStandIn, the ones
    // seen through a TimeManagerStandIn reference stay at 0 and -1, so read them through the
    // derived type.
    int awakeCount = 0;
    // Stays -1 until the first awake.
    int lastAwakeMode = -1;
};

template<ClassID Id, FixedName Name>
using Global = StandInManager<Id, Name, GlobalGameManager>;
template<ClassID Id, FixedName Name>
using Level = StandInManager<Id, Name, LevelGameManager>;

// Each id and name here appears again in the SlotClasses table; change both together.
typedef Global<129, "PlayerSettings"> PlayerSettingsStandIn;
typedef Global<13, "InputManager"> InputManagerStandIn;
typedef Global<11, "AudioManager"> AudioManagerStandIn;
typedef Global<94, "ScriptMapper"> ScriptMapperStandIn;
typedef Global<116, "DurnexManager"> DurnexManagerStandIn;
typedef Global<30, "GraphicsSettings"> GraphicsSettingsStandIn;
typedef Global<5, "TimeManager"> TimeManagerStandIn;
typedef Global<98, "DelayedCallManager"> DelayedCallManagerStandIn;
typedef Global<55, "PhysicsManager"> PhysicsManagerStandIn;
typedef Global<141, "BuildSettings"> BuildSettingsStandIn;
typedef Global<47, "QualitySettings"> QualitySettingsStandIn;
typedef Global<147, "ResourceManager"> ResourceManagerStandIn;
typedef Global<149, "NetworkManager"> NetworkManagerStandIn;
typedef Global<155, "MasterServerInterface"> MasterServerInterfaceStandIn;
typedef Global<126, "NavMeshLayers"> NavMeshLayersStandIn;
typedef Global<19, "Physics2DSettings"> Physics2DSettingsStandIn;
typedef Level<29, "SceneSettings"> SceneSettingsStandIn;
typedef Level<104, "RenderSettings"> RenderSettingsStandIn;
typedef Level<127, "HaloManager"> HaloManagerStandIn;
typedef Level<157, "LightmapSettings"> LightmapSettingsStandIn;
typedef Level<196, "NavMeshSettings"> NavMeshSettingsStandIn;

// A class of no slot, derived from a slot's class.
typedef StandInManager<200, "TestDerivedTimeManager", TimeManagerStandIn> DerivedTimeManagerStandIn;

struct SlotClass
{
    int slot;
    ClassID classId;
    const char* name;
    // Adds the class's callbacks; StartEngine calls it unless the slot is listed as missing.
    void (*registerCallbacks)();
};

// The slot table with the classes' ids from the class list.
inline const std::vector<SlotClass>& SlotClasses()
{
    // Rows must stay in slot order without gaps, because SlotClassOf uses the slot number as the
    // row index.
    static const std::vector<SlotClass> table = {
        {0, 129, "PlayerSettings", &PlayerSettingsStandIn::RegisterClassCallbacks},
        {1, 13, "InputManager", &InputManagerStandIn::RegisterClassCallbacks},
        {2, 78, "TagManager", &TagManager::RegisterClassCallbacks},
        {3, 11, "AudioManager", &AudioManagerStandIn::RegisterClassCallbacks},
        {4, 94, "ScriptMapper", &ScriptMapperStandIn::RegisterClassCallbacks},
        {5, 116, "DurnexManager", &DurnexManagerStandIn::RegisterClassCallbacks},
        {6, 30, "GraphicsSettings", &GraphicsSettingsStandIn::RegisterClassCallbacks},
        {7, 5, "TimeManager", &TimeManagerStandIn::RegisterClassCallbacks},
        {8, 98, "DelayedCallManager", &DelayedCallManagerStandIn::RegisterClassCallbacks},
        {9, 55, "PhysicsManager", &PhysicsManagerStandIn::RegisterClassCallbacks},
        {10, 141, "BuildSettings", &BuildSettingsStandIn::RegisterClassCallbacks},
        {11, 47, "QualitySettings", &QualitySettingsStandIn::RegisterClassCallbacks},
        {12, 147, "ResourceManager", &ResourceManagerStandIn::RegisterClassCallbacks},
        {13, 149, "NetworkManager", &NetworkManagerStandIn::RegisterClassCallbacks},
        {14, 155, "MasterServerInterface", &MasterServerInterfaceStandIn::RegisterClassCallbacks},
        {15, 126, "NavMeshLayers", &NavMeshLayersStandIn::RegisterClassCallbacks},
        {16, 19, "Physics2DSettings", &Physics2DSettingsStandIn::RegisterClassCallbacks},
        {17, 29, "SceneSettings", &SceneSettingsStandIn::RegisterClassCallbacks},
        {18, 104, "RenderSettings", &RenderSettingsStandIn::RegisterClassCallbacks},
        {19, 127, "HaloManager", &HaloManagerStandIn::RegisterClassCallbacks},
        {20, 157, "LightmapSettings", &LightmapSettingsStandIn::RegisterClassCallbacks},
        {21, 196, "NavMeshSettings", &NavMeshSettingsStandIn::RegisterClassCallbacks},
    };
    return table;
}

inline const SlotClass& SlotClassOf(int slot)
{
    // The slot must be from 0 to 21; the index is not checked.
    return SlotClasses()[static_cast<size_t>(slot)];
}

inline Object* Create(ClassID classId)
{
    // Makes no awake call and fills no slot itself, unlike MadeManager.
    return CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
}
} // namespace manager_test

// The engine started with the manager classes of every slot except those
// listed in `missingSlots` (and any `extraClasses`), and the slots filled by
// class name. EditorExtension serves as a class that is no manager.
class ManagerFixture : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    // Tests call this themselves rather than through SetUp, so each can choose its missing and
    // extra classes.
    void StartEngine(std::vector<int> missingSlots = {}, std::vector<void (*)()> extraClasses = {})
    {
        RuntimeInitialize();
        manager_test::Calls().clear();
        EditorExtension::RegisterClassCallbacks();
        for (void (*registerCallbacks)() : extraClasses)
            registerCallbacks();
        GameManager::RegisterClassCallbacks();
        GlobalGameManager::RegisterClassCallbacks();
        LevelGameManager::RegisterClassCallbacks();
        for (const manager_test::SlotClass& entry : manager_test::SlotClasses())
        {
            // A number that matches no row, such as 40, leaves nothing out.
            if (std::find(missingSlots.begin(), missingSlots.end(), entry.slot) == missingSlots.end())
                entry.registerCallbacks();
        }
        if (std::find(missingSlots.begin(), missingSlots.end(), kTimeManagerSlot) == missingSlots.end())
            manager_test::DerivedTimeManagerStandIn::RegisterClassCallbacks();
        // Every callback must have been added by now, and the slots are filled by class name, so
        // registration has to come before InitManagerSlots.
        CallAllClassRegistrations();
        InitManagerSlots();
        CallAllClassInits();
    }
};
