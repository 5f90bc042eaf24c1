#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioSource, &ProduceObject<AudioSource>, false)
