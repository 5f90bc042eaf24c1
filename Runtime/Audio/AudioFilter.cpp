#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioFilter, nullptr, true)
