#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioBehaviour, nullptr, true)
