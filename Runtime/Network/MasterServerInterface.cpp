#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(MasterServerInterface, &ProduceObject<MasterServerInterface>, false)
