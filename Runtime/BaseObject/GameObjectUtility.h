#pragma once
#include <initializer_list>
#include <string>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Object;
class Component;
class GameObject;

// The only ways components join and leave game objects, and objects are
// destroyed at once. Adding enforces the requirement and conflict tables and
// the rules script classes declare; destroying refuses inside callbacks that
// cannot survive it. Refusals write (or, for `AddComponent`'s creation step,
// append) their text to the caller's error string when one is passed.

// For class id 114 the script class says which script; otherwise null.
Component* AddComponent(GameObject& gameObject, ClassID classId, Durnex::Class* scriptClass,
                        std::string* error);
// A name starting with "OrvelEngine." is taken without that prefix.
Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error);
// `AddComponentByName` for each; each refusal is logged as an error.
void AddComponentsByName(GameObject& gameObject, std::initializer_list<const char*> names);

GameObject& CreateGameObjectWithComponents(const char* name, std::initializer_list<const char*> componentNames);
GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                          std::initializer_list<const char*> componentNames);

bool CanRemoveComponent(Component& component, std::string* error);

// Refusals are logged. Engine-internal clean-up paths pass skipDependencies 1,
// which skips what other components require; a game object's Transform is refused either way.
void DestroyObjectImmediate(Object* object, int skipDependencies = 0);
void DestroyGameObjectHierarchyImmediate(GameObject& gameObject);
// Deletes the game object and its components now, last component first,
// without the destruction messages or the hierarchy: for objects that were
// never part of a running scene (written to a file, made by a test).
void DeleteGameObjectWithComponents(GameObject& gameObject);
// Looks the ids up without loading; absent ids are skipped. One destruction
// that unloads: objects from files are not detached from them, so their ids
// load them again.
void DestroyObjectsByInstanceId(const InstanceID* ids, int count);

// ResetToDefaults, ResetFromContext, then AwakeAfterLoad(0).
void ResetAndAwakeObject(Object& object);

// A script component's class name followed by " (Script)", else the class name.
std::string GetComponentDisplayName(const Component& component);
