#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioChorusFilter, &ProduceObject<AudioChorusFilter>, false)
