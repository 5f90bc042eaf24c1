/*
 * Registers EditorExtension as a class objects can be made of; its other three callbacks stay
 * null.
 */
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

void EditorExtension::RegisterClass()
{
    RegisterObjectClass<EditorExtension>(&ProduceObject<EditorExtension>, false);
}

void EditorExtension::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}
