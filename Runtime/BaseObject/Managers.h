#pragma once
// Global managers and the modules' hooks into the player loop: tags, time, delayed calls and global callbacks.
#include "Runtime/BaseObject/DelayedCallManager.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/GlobalCallbacks.h"
#include "Runtime/BaseObject/GlobalManagerLoading.h"
#include "Runtime/BaseObject/ModuleInterfaces.h"
#include "Runtime/BaseObject/ModuleLoopHooks.h"
#include "Runtime/BaseObject/ModuleRegistry.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/TimeSource.h"
