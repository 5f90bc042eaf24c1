#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// Abstract; no fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The animation code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class RuntimeAnimatorController : public NamedObject
{
    ORVEL_OBJECT_CLASS(RuntimeAnimatorController, NamedObject, 93)
    ORVEL_OBJECT_TRANSFERS()
public:
    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
