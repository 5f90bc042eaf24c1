#include "Runtime/Text/Font.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Font, &ProduceObject<Font>, false)
