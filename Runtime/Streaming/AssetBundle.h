#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The asset loading and streaming code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class AssetBundle : public NamedObject
{
    ORVEL_OBJECT_CLASS(AssetBundle, NamedObject, 142)
    ORVEL_OBJECT_TRANSFERS()
public:
    AssetBundle(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
