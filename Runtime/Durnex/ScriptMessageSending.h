#pragma once
#include "Runtime/Durnex/ScriptingRuntime.h"

class GameObject;

// Calls the named method, with the argument (may be null), on every script
// of the game object in component order whose class or bases have it. False
// at once for a game object not active in the hierarchy. A script exception
// is logged and the call still counts. Stops after a call that destroyed
// the game object. True when at least one script had the method.
bool SendScriptMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
