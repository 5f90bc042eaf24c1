#pragma once
#include "Runtime/Durnex/ScriptingRuntime.h"

class GameObject;

// Hands the object model what it must know about script components when
// components are added and removed: their script classes, the script
// assets' state and the rules script classes declare through attributes.
void InstallScriptComponentRules();

// The native sides of the script calls that make game objects and add
// components to them.
// A game object with a Transform, named `name` or "New Game Object" for none.
GameObject& CreateGameObjectFromScript(ScriptingStringPtr name);
// Adds a component of the class behind the type object (a script class gets
// its script asset, made when missing). Its script object, or null with the
// refusal logged against the game object.
ScriptingObjectPtr AddComponentFromScript(GameObject* gameObject, ScriptingObjectPtr typeObject);
