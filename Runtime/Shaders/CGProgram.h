#pragma once
#include "Runtime/Durnex/TextAsset.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The shader and material code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class CGProgram : public TextAsset
{
    ORVEL_OBJECT_CLASS(CGProgram, TextAsset, 109)
    ORVEL_OBJECT_TRANSFERS()
public:
    CGProgram(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
