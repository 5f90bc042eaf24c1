#pragma once
#include "Runtime/Durnex/TextAsset.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The scripting bridge fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class DurnexScript : public TextAsset
{
    ORVEL_OBJECT_CLASS(DurnexScript, TextAsset, 115)
    ORVEL_OBJECT_TRANSFERS()
public:
    DurnexScript(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
