#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioLowPassFilter, &ProduceObject<AudioLowPassFilter>, false)
