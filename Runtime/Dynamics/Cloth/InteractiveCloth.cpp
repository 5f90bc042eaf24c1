#include "Runtime/Dynamics/Cloth/InteractiveCloth.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(InteractiveCloth, &ProduceObject<InteractiveCloth>, false)
