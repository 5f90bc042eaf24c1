#include "Runtime/Network/NetworkManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(NetworkManager, &ProduceObject<NetworkManager>, false)
