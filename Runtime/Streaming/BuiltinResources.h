#pragma once
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Object;
class BuiltinResourceFile;

// The resources built into the player (primitive meshes, default textures
// and the like), looked up by class and file name.
class BuiltinResources
{
public:
    // The resource of that class (or a subclass) under the file name, or null
    // when the built-in resources do not supply it (always, while no resource
    // file is installed). A listed resource that cannot be loaded logs "The
    // resource <name> could not be loaded from the resource file!".
    static Object* FindResource(ClassID classId, const char* fileName);

    // Null takes it away again. The file must outlive its use.
    static void SetResourceFile(BuiltinResourceFile* file);
};

// The list of the player's built-in resources, installed by the streaming
// code once it is built.
class BuiltinResourceFile
{
public:
    // The object listed under the file name for the class or a subclass of
    // it, 0 when none is. The file name is never null.
    virtual InstanceID FindListedObject(ClassID classId, const char* fileName) = 0;

protected:
    ~BuiltinResourceFile() = default;
};
