#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ScriptMapper, &ProduceObject<ScriptMapper>, false)
