#include "Runtime/Network/NetworkView.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(NetworkView, &ProduceObject<NetworkView>, false)
