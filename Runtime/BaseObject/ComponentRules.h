#pragma once
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Core/Containers/DynamicArray.h"

// Appends the class ids that may not share a game object with `classId`.
void GetConflictingClasses(ClassID classId, DynamicArray<ClassID>& out);
