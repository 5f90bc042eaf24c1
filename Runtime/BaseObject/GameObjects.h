#pragma once
// Game objects and their components: behaviours, transforms, the component rules, queries and animation bindings.
#include "Runtime/BaseObject/AnimationBindingInterface.h"
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/ComponentRules.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/GameObjectQueries.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/ScriptComponentRules.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/BaseObject/Transform/TransformWriteHearers.h"
