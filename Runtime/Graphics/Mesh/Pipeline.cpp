#include "Runtime/Graphics/Mesh/Pipeline.h"
#include "Runtime/BaseObject/Objects.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Pipeline, &ProduceObject<Pipeline>, false)
