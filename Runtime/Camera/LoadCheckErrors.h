#pragma once
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"

// A check that mends an object's loaded values tells what it mended once it is
// done with the object: each error may reach a script log handler that
// destroys the object right there. Told in order; false once a handler
// destroyed it (the rest are dropped with it).
inline bool TellLoadCheckErrors(const Object& object, const std::vector<std::string>& messages)
{
    const InstanceID id = object.GetInstanceID();
    const ObjectLifeCheck life(object);
    for (const std::string& message : messages)
    {
        if (!life.IsAlive())
            return false;
        ErrorStringObject(message, id);
    }
    return life.IsAlive();
}
