#pragma once
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Object;

// The resources built into the player (primitive meshes, default textures
// and the like), looked up by class and file name.
class BuiltinResources
{
public:
    // The resource of that class (or a subclass) under the file name, or null
    // when the built-in resources do not supply it. A listed resource that
    // cannot be loaded logs "The resource <name> could not be loaded from the
    // resource file!".
    static Object* FindResource(ClassID classId, const char* fileName);
};
