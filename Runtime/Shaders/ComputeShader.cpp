#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ComputeShader, &ProduceObject<ComputeShader>, false)
