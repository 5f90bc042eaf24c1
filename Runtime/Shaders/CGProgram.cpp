/*
 * Registers CGProgram with the object system, with ProduceObject as its factory.
 */
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/BaseObject/Objects.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(CGProgram, &ProduceObject<CGProgram>, false)
