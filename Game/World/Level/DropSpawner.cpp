/*
 * Drops pass through three steps that must run in this order: Prepare turns codes into prefabs,
 * CreateInstances clones and parks them, and SpawnAt places the clones and switches their movers
 * on. The steps share arrays with one slot per code, so an index means the same drop in each of
 * them. SpawnAt makes nothing new, so a death costs no cloning.
 */
#include "Game/World/Level/DropSpawner.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/PrefsStore.h"
#include "Game/GameNames.h"
#include "Game/View/RandomUtil.h"
#include "Game/World/Level/DroppedItem.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Prefabs = DropTable::Prefabs;

void DropTable::AttachToContainer()
{
    ParentUtil::ParentToTagged(get_transform(), ParentUtil::SharedContainerTag);
}

int32_t DropSpawner::BiasedIndex(int32_t count)
{
    return RandomUtil::HighBiasedRangeInt(0, count);
}

// Expects a list with at least one entry, since the drawn index is used at once to read from it.
Ref<E::GameObject> DropSpawner::Pick(const Prefabs& list)
{
    const int32_t length = list ? list->get_Length() : 0;
    return (*list)[BiasedIndex(length)];
}

void DropSpawner::Prepare()
{
    // A missing code array counts as empty: the three arrays get length 0 and the later steps loop
    // over nothing.
    const int32_t count = codes ? codes->get_Length() : 0;
    prefabs = Durnex::Array<Ref<E::GameObject>>::New(count);
    instances = Durnex::Array<Ref<E::GameObject>>::New(count);
    movers = Durnex::Array<Ref<DroppedItem>>::New(count);
    if (count == 0)
        return;
    // Fetched only once there is a code to resolve, so an object without drops needs no table in
    // its scene.
    Ref<DropTable> table = DropTable::get_instance();
    for (int32_t i = 0; i < count; ++i)
    {
        switch ((*codes)[i])
        {
        case 1:
            (*prefabs)[i] = table->prefabA;
            break;
        case 2:
            (*prefabs)[i] = table->prefabB;
            break;
        case 3:
            (*prefabs)[i] = Pick(table->listA);
            break;
        case 4:
            (*prefabs)[i] = Pick(table->listB);
            break;
        case 5:
        {
            // The index is drawn over the normal list; the data keeps both lists equal.
            const int32_t k = BiasedIndex(table->listC ? table->listC->get_Length() : 0);
            (*prefabs)[i] = (*(PrefsStore::GetBool(N::kDropUpgradeA, 0) ? table->listCUpgraded : table->listC))[k];
            break;
        }
        case 6:
        {
            // As with code 5, the index comes from the normal list, so listDUpgraded must be at
            // least as long as listD.
            const int32_t k = BiasedIndex(table->listD ? table->listD->get_Length() : 0);
            (*prefabs)[i] = (*(PrefsStore::GetBool(N::kDropUpgradeB, 0) ? table->listDUpgraded : table->listD))[k];
            break;
        }
        // Here the list is chosen before the draw, so the two lists may differ in length. Without
        // the upgrade this code draws from the same list as code 3.
        case 7:
            (*prefabs)[i] = Pick(PrefsStore::GetBool(N::kDropUpgradeC, 0) ? table->listAUpgraded : table->listA);
            break;
        // An unknown code leaves its slot null: codes {1, 9, 2} give {prefabA, null, prefabB}, and
        // the later drops keep their index.
        default:
            break;
        }
    }
}

void DropSpawner::CreateInstances()
{
    // Spawners share one holder: the first to run makes and tags it, and later ones find it by
    // that tag.
    Ref<E::GameObject> holder = E::GameObject::FindGameObjectWithTag(Durnex::NewString(N::kDropHolderTag));
    if (!holder)
    {
        holder = Durnex::New<E::GameObject>(Durnex::NewString(N::kDropHolderName));
        holder->set_tag(Durnex::NewString(N::kDropHolderTag));
    }
    const int32_t count = prefabs ? prefabs->get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // An entry whose code named no prefab has nothing to clone.
        if (!(*prefabs)[i])
            continue;
        Ref<E::GameObject> clone = Durnex::As<E::GameObject>(
            E::Object::InstantiateAt((*prefabs)[i], stagingPosition, E::Quaternion::get_identityRotation()));
        if (!clone)
            continue;
        (*instances)[i] = clone;
        Ref<DroppedItem> mover = clone->GetComponentInSelfOrChildren<DroppedItem>();
        (*movers)[i] = mover;
        // Switched off so that the clone waits at the staging position instead of moving away from
        // it.
        if (mover)
            mover->set_enabled(false);
        clone->get_transform()->SetParent(holder->get_transform());
    }
}

void DropSpawner::SpawnAt(E::Vector3 position)
{
    const int32_t count = instances ? instances->get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<E::GameObject> instance = (*instances)[i];
        if (!E::Object::op_Implicit(instance))
            continue;
        // Placed before the mover is switched on, so the motion starts from here and not from the
        // parking spot.
        instance->get_transform()->set_position(position);
        // A clone without a mover is released where it is put, unmoved; the
        // later ones still drop.
        Ref<DroppedItem> mover = (*movers)[i];
        if (!mover)
        {
            E::Debug::WriteWarning(Durnex::NewString("A drop without a DroppedItem was released without motion"));
            continue;
        }
        mover->set_enabled(true);
    }
}
