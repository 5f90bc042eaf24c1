#include "Runtime/Camera/Skybox.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Skybox, &ProduceObject<Skybox>, false)
