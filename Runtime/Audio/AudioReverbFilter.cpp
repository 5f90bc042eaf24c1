#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioReverbFilter, &ProduceObject<AudioReverbFilter>, false)
