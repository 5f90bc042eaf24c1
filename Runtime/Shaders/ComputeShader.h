#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The shader and material code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class ComputeShader : public NamedObject
{
    ORVEL_OBJECT_CLASS(ComputeShader, NamedObject, 72)
    ORVEL_OBJECT_TRANSFERS()
public:
    ComputeShader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
