#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The terrain code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class TerrainData : public NamedObject
{
    ORVEL_OBJECT_CLASS(TerrainData, NamedObject, 156)
    ORVEL_OBJECT_TRANSFERS()
public:
    TerrainData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
