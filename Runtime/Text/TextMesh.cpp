#include "Runtime/Text/TextMesh.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(TextMesh, &ProduceObject<TextMesh>, false)
