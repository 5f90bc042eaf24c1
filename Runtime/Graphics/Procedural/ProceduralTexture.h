#pragma once
#include "Runtime/Graphics/Texture.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The procedural texture code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class ProceduralTexture : public Texture
{
    ORVEL_OBJECT_CLASS(ProceduralTexture, Texture, 186)
    ORVEL_OBJECT_TRANSFERS()
public:
    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
