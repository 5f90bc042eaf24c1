#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioDistortionFilter, &ProduceObject<AudioDistortionFilter>, false)
