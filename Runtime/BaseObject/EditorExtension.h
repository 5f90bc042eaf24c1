#pragma once
#include "Runtime/BaseObject/ObjectDefines.h"

// The field-less class between Object and the scene and asset classes.
class EditorExtension : public Object
{
    ORVEL_OBJECT_CLASS(EditorExtension, Object, 18)
public:
    EditorExtension(MemoryLabel label, ObjectCreationMode mode) : Object(label) {}
    ~EditorExtension() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
