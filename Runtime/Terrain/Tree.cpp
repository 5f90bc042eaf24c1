#include "Runtime/Terrain/Tree.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Tree, &ProduceObject<Tree>, false)
