#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioHighPassFilter, &ProduceObject<AudioHighPassFilter>, false)
