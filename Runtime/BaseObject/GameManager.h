#pragma once
#include "Runtime/BaseObject/ObjectDefines.h"

// Engine-wide settings and services. A global manager exists once per run
// and is read from the global managers file; a level manager belongs to a
// scene. Code finds them through the manager slots.
class GameManager : public Object
{
    ORVEL_OBJECT_CLASS(GameManager, Object, 9)
public:
    GameManager(MemoryLabel label, ObjectCreationMode mode) : Object(label) {}
    // Clears every manager slot that still points at this manager.
    ~GameManager() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The network managers override these; the player loop calls them.
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}
};

class GlobalGameManager : public GameManager
{
    ORVEL_OBJECT_CLASS(GlobalGameManager, GameManager, 6)
    ORVEL_OBJECT_TRANSFERS()
public:
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~GlobalGameManager() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The registered class name.
    const char* GetName() const override;

    // No fields beyond Object's: Object's empty transfer body serves.
};

class LevelGameManager : public GameManager
{
    ORVEL_OBJECT_CLASS(LevelGameManager, GameManager, 3)
    ORVEL_OBJECT_TRANSFERS()
public:
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~LevelGameManager() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    const char* GetName() const override;
};

// The 22 manager slots.
enum ManagerSlot
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kDurnexManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNetworkManagerSlot = 13,
    kMasterServerInterfaceSlot = 14,
    kNavMeshLayersSlot = 15,
    kPhysics2DSettingsSlot = 16,
    kSceneSettingsSlot = 17,
    kRenderSettingsSlot = 18,
    kHaloManagerSlot = 19,
    kLightmapSettingsSlot = 20,
    kNavMeshSettingsSlot = 21,
    kManagerSlotCount = 22,
    kFirstLevelManagerSlot = 17,
};

struct ManagerSlots
{
    Object* managers[kManagerSlotCount];
    // -1 when the class is not compiled into the program.
    ClassID classIds[kManagerSlotCount];
};

void InitManagerSlots();
Object* ManagerSlotAt(int slot);
Object* ManagerSlotAtUntyped(int slot);
Object* ManagerSlotAtThunk(int slot);
bool IsManagerSlotFilled(int slot);
void SetManagerInContext(int slot, Object* manager);
ManagerSlots& GetManagerContext();
// Always true: the player never runs outside play.
inline bool IsWorldPlaying()
{
    return true;
}
