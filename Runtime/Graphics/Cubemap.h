#pragma once
#include "Runtime/Graphics/Texture2D.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The texture and sprite code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Cubemap : public Texture2D
{
    ORVEL_OBJECT_CLASS(Cubemap, Texture2D, 89)
    ORVEL_OBJECT_TRANSFERS()
public:
    Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
