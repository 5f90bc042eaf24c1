#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioEchoFilter, &ProduceObject<AudioEchoFilter>, false)
