/*
 * Registers AudioBehaviour as an abstract class, with no function to produce one.
 */
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/BaseObject/Objects.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioBehaviour, nullptr, true)
