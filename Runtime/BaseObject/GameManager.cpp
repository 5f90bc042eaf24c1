#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

namespace
{
// The manager classes are abstract: nothing is ever made of them directly.
Object* ProduceNoManager(MemoryLabel, ObjectCreationMode)
{
    return nullptr;
}
} // namespace

GameManager::~GameManager()
{
    // Code reaches managers through the slots only, so a slot must never
    // outlive its manager.
    ManagerSlots& slots = GetManagerContext();
    for (Object*& manager : slots.managers)
    {
        if (manager == this)
            manager = nullptr;
    }
}

void GameManager::RegisterClass()
{
    RegisterObjectClass<GameManager>(&ProduceNoManager, true);
}

void GameManager::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

void GlobalGameManager::RegisterClass()
{
    RegisterObjectClass<GlobalGameManager>(&ProduceNoManager, true);
}

void GlobalGameManager::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

const char* GlobalGameManager::GetName() const
{
    return ClassIdToName(GetClassID());
}

void LevelGameManager::RegisterClass()
{
    RegisterObjectClass<LevelGameManager>(&ProduceNoManager, true);
}

void LevelGameManager::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

const char* LevelGameManager::GetName() const
{
    return ClassIdToName(GetClassID());
}
