#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No serialized fields yet: registered under its id, name and base so
// that data naming it loads. The shader and material code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h, and GetDefault is a stand-in
// (FakeDefaultMaterial.cpp).
class Material : public NamedObject
{
    ORVEL_OBJECT_CLASS(Material, NamedObject, 21)
    ORVEL_OBJECT_TRANSFERS()
public:
    Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The material new renderers get: made once, then the same one for as
    // long as it lives; null when it cannot be made.
    static Material* GetDefault();
};
