#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioManager, &ProduceObject<AudioManager>, false)
