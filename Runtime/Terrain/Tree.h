#pragma once
#include "Runtime/BaseObject/Component.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The terrain code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Tree : public Component
{
    ORVEL_OBJECT_CLASS(Tree, Component, 193)
    ORVEL_OBJECT_TRANSFERS()
public:
    Tree(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
