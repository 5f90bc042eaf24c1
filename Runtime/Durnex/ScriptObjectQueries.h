#pragma once
#include <cstdint>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

class Object;
class Component;
class GameObject;
class DurnexBehaviour;
class DurnexScript;

// The lookups behind the script calls that need the scripting bridge.

// "null" for none; else "<name> (<type>)": a script component's type is its
// script class name, any other object's "OrvelEngine." and its class name.
std::string GetObjectDescription(Object* object);

// The tag id of the name. An unknown name raises the script exception
// "OrvelException" and does not return; for script calls only.
uint32_t TagNameToIdOrThrow(ScriptingStringPtr name);

// For a class id other than the script component's: the first component of
// the class or a derived one. For the script component's: the first script
// component whose managed object is of the script's class or derives from
// it; null without a script or a script class.
Component* FindComponentByClassOrScript(GameObject& gameObject, ClassID classId, DurnexScript* script);

// The object when it is a script component (or derives from one), else null.
DurnexBehaviour* AsDurnexBehaviour(Object* object);
