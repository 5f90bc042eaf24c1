/*
 * Calls the static RegisterClassCallbacks of each listed class in the order written; a class added
 * here needs that method and its header included above.
 */
#include "Runtime/BaseObject/BaseObjectClasses.h"
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/DelayedCallManager.h"
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/Transform/Transform.h"

void RegisterBaseObjectClasses()
{
    GameObject::RegisterClassCallbacks();
    Component::RegisterClassCallbacks();
    LevelGameManager::RegisterClassCallbacks();
    Transform::RegisterClassCallbacks();
    GlobalGameManager::RegisterClassCallbacks();
    // Behaviour passes AddClassCallbacks pointers to its RegisterClass and to the functions that
    // create and destroy the behaviour managers.
    Behaviour::RegisterClassCallbacks();
    GameManager::RegisterClassCallbacks();
    EditorExtension::RegisterClassCallbacks();
    TagManager::RegisterClassCallbacks();
    DelayedCallManager::RegisterClassCallbacks();
    NamedObject::RegisterClassCallbacks();
}
