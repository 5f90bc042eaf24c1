#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SubstanceArchive, &ProduceObject<SubstanceArchive>, false)
