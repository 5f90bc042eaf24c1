#pragma once
// The drops of a damageable object: its drop codes resolved into prefabs of
// the scene's drop table, cloned in advance, parked far outside the level
// under the drop holder with their movers off, and released at the place of
// death. DropTable is the scene's table behind the seven codes, some
// switched by saved upgrades.
#include <cstdint>
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "ScriptAPI/SceneClasses.h"

class DroppedItem;

class DropTable : public Singleton<DropTable>
{
public:
    using Prefabs = Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::GameObject>>>;

    Prefabs listA;
    Durnex::Ref<OrvelEngine::GameObject> prefabB;
    Durnex::Ref<OrvelEngine::GameObject> prefabA;
    Prefabs listB;
    Prefabs listC;
    Prefabs listCUpgraded;
    Prefabs listD;
    Prefabs listDUpgraded;
    Prefabs listAUpgraded;

    void Start() { AttachToContainer(); }
    void AttachToContainer();
    static void ResetStatics() { ForgetInstance(); }
};

class DropSpawner : public System::Object
{
public:
    Durnex::Ref<Durnex::Array<int32_t>> codes;
    DropTable::Prefabs prefabs;
    DropTable::Prefabs instances;
    Durnex::Ref<Durnex::Array<Durnex::Ref<DroppedItem>>> movers;
    OrvelEngine::Vector3 stagingPosition{-999.0F, 999.0F, 0.0F};

    void Prepare();
    void CreateInstances();
    void SpawnAt(OrvelEngine::Vector3 position);

    // The index a biased pick makes over `count` entries: later ones come more often.
    static int32_t BiasedIndex(int32_t count);

private:
    static Durnex::Ref<OrvelEngine::GameObject> Pick(const DropTable::Prefabs& list);
};
