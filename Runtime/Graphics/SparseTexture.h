#pragma once
#include "Runtime/Graphics/Texture.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The texture and sprite code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class SparseTexture : public Texture
{
    ORVEL_OBJECT_CLASS(SparseTexture, Texture, 171)
    ORVEL_OBJECT_TRANSFERS()
public:
    SparseTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
