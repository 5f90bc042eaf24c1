#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(NavMeshAgent, &ProduceObject<NavMeshAgent>, false)
