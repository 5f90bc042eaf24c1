#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioReverbZone, &ProduceObject<AudioReverbZone>, false)
