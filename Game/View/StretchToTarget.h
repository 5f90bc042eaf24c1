#pragma once
// Spawns a copy of a prefab at a fixed point, as a sibling of its own
// object, and while switched on keeps the copy's vertical scale equal to
// the height of that point above a moving target. Switched off, the copy
// keeps its last scale.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"

class StretchToTarget : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::Object> prefab;
    Durnex::Ref<OrvelEngine::Transform> spawnPoint;
    Durnex::Ref<OrvelEngine::Transform> target;
    Durnex::Ref<OrvelEngine::GameObject> spawnedObject;
    OrvelEngine::Vector3 spawnPosition{};

    // Engine callback.
    void Start() { Spawn(); }

    void Spawn();
    void SetStretching(bool on);
    Durnex::Enumerator Stretch();
};
