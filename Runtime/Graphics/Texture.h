#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// Abstract; no fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The texture and sprite code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Texture : public NamedObject
{
    ORVEL_OBJECT_CLASS(Texture, NamedObject, 27)
    ORVEL_OBJECT_TRANSFERS()
public:
    Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
