#include "Runtime/Streaming/PreloadData.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(PreloadData, &ProduceObject<PreloadData>, false)
