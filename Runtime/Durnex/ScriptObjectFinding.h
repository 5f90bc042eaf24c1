#pragma once
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

class GameObject;
class Object;

// Finding every loaded object of a script type, and destroying objects for
// scripts at once or after a delay. Main thread only.

enum FindObjectsMode : int32_t
{
    // Scene objects that take part in the game: no hidden, persistent or
    // inactive ones.
    kFindSceneObjects = 1,
    // Everything loaded.
    kFindAllLoadedObjects = 2,
};

// A new array of the type's script class holding the script objects of the
// matching objects in ascending instance-id order, or null after a logged
// error (no type, or a type that stands for no engine class).
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr typeObject, FindObjectsMode mode);

// Switches the object off at once for a delay of 0 or less (a behaviour is
// disabled, a game object's and its direct children's behaviours are) and
// destroys it in the first delayed-call pass at or after now + delay.
// Unknown ids do nothing.
void DestroyObjectForScript(InstanceID instanceId, float delay);
// The object model's immediate destruction, with its refusals.
void DestroyObjectImmediateForScript(Object* object);
// Disables every behaviour among the game object's components.
void DisableBehaviours(GameObject& gameObject);
