#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The audio code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class AudioClip : public NamedObject
{
    ORVEL_OBJECT_CLASS(AudioClip, NamedObject, 83)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
