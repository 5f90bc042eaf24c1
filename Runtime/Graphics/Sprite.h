#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The texture and sprite code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Sprite : public NamedObject
{
    ORVEL_OBJECT_CLASS(Sprite, NamedObject, 213)
    ORVEL_OBJECT_TRANSFERS()
public:
    Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
