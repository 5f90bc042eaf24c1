#include "Runtime/Audio/AudioListener.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioListener, &ProduceObject<AudioListener>, false)
