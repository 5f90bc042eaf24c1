#pragma once
// Sets a scene up when it starts: clones the scene's ten manager prefabs,
// adds the area's setup prefab from the resources, makes the music object
// when none exists yet, then removes itself.
#include "ScriptAPI/SceneClasses.h"

class SceneBootstrap : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them: the music prefab is the fourth.
    Durnex::Ref<OrvelEngine::Object> managerPrefab1;
    Durnex::Ref<OrvelEngine::Object> managerPrefab2;
    Durnex::Ref<OrvelEngine::Object> managerPrefab3;
    Durnex::Ref<OrvelEngine::Object> musicPrefab;
    Durnex::Ref<OrvelEngine::Object> managerPrefab4;
    Durnex::Ref<OrvelEngine::Object> managerPrefab5;
    Durnex::Ref<OrvelEngine::Object> managerPrefab6;
    Durnex::Ref<OrvelEngine::Object> managerPrefab7;
    Durnex::Ref<OrvelEngine::Object> managerPrefab8;
    Durnex::Ref<OrvelEngine::Object> managerPrefab9;
    Durnex::Ref<OrvelEngine::Object> managerPrefab10;

    void Awake();
    void Start();

    // The setup resource of an area, or null for none.
    static const char* SetupResourceFor(const char* area);
};
