#pragma once
// Script classes of the scene: objects, game objects, components, transforms, behaviours and the directives a coroutine yields.
#include "ScriptAPI/Component.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/TrackedHandle.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/YieldDirective.h"
