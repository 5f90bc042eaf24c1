#pragma once
#include "Runtime/Shaders/Material.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The procedural texture code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class ProceduralMaterial : public Material
{
    ORVEL_OBJECT_CLASS(ProceduralMaterial, Material, 185)
    ORVEL_OBJECT_TRANSFERS()
public:
    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
