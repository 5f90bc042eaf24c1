#pragma once
#include "Runtime/BaseObject/NamedObject.h"

class DefaultMaterialSource;

// No serialized fields yet: registered under its id, name and base so
// that data naming it loads. The shader and material code fills it in; until
// then it is listed in Runtime/Misc/UnbuiltClasses.h.
class Material : public NamedObject
{
    ORVEL_OBJECT_CLASS(Material, NamedObject, 21)
    ORVEL_OBJECT_TRANSFERS()
public:
    Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The material new renderers get, from the installed source: the same
    // one for as long as it lives; null when it cannot be made, and while no
    // source is installed.
    static Material* GetDefault();
    // Null takes it away again. The source must outlive its use.
    static void SetDefaultSource(DefaultMaterialSource* source);
};

// Where the default material comes from: the built-in shaders, once they load.
class DefaultMaterialSource
{
public:
    virtual Material* GetDefaultMaterial() = 0;

protected:
    ~DefaultMaterialSource() = default;
};
