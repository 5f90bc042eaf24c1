#pragma once
#include "Runtime/BaseObject/GameObjects.h"

// Sits on tree prefab objects: just before the tree's mesh renderer draws,
// hands the tree's shaders the wind of the scene's wind zones at the
// renderer's bounds as "_Wind", turned into the tree's own space (rotation
// only), so that the tree bends with the wind. Serializes nothing of its own.
class Tree : public Component
{
    ORVEL_OBJECT_CLASS(Tree, Component, 193)
    ORVEL_OBJECT_TRANSFERS()
public:
    Tree(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    // Asks for "OnWillRenderObject".
    uint32_t GetMessageInterestMask() override { return 16; }
    void OnWillRenderObject();

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
