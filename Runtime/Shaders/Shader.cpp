#include "Runtime/Shaders/Shader.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Shader, &ProduceObject<Shader>, false)
