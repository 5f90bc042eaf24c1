#pragma once
// The placeholder of one of a level's three numbered collectibles. Its
// object's name carries the item number after its first '_'. At start-up
// it loads the area's and level's display prefab for that number from the
// resources, puts it in a holder in its own place and registers the item's
// name in the level session; a frame later, once the session has read the
// saved flags, an item found in an earlier play stops its display and the
// placeholder goes, so it can no longer be collected.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"

class NumberedCollectible : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    bool mirrored = true;
    int32_t index = 0;
    Durnex::Ref<OrvelEngine::GameObject> display;
    Durnex::Ref<OrvelEngine::Transform> startParent;

    // Engine callbacks: the set-up, then the saved state a frame later.
    void Start();
    Durnex::Enumerator SavedStateRoutine();

    int32_t ParseIndex();
    void SetUp();
    void ApplySavedState();
    void RemoveFound();
    // By name, from the level data.
    void Collect();

private:
    void SendToDisplay(bool collected);
    // The spot is destroyed only at the end of the frame: a second Collect
    // before then would mark and announce the same item again.
    bool m_Gone = false;
};
