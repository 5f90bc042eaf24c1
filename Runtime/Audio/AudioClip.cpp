#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioClip, &ProduceObject<AudioClip>, false)
