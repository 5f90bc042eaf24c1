// Out-of-line helpers of the generic collections.
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/RuntimeState.h"

namespace Durnex::Detail
{
void ThrowCollectionModified()
{
    ThrowInvalidOperationException("Collection was modified; enumeration operation may not execute.");
}

void ThrowDuplicateKey()
{
    ThrowArgumentException("An item with the same key has already been added.");
}

Class* CorlibGenericDefinition(const char* name)
{
    return FindClass(Corlib(), "System.Collections.Generic", name);
}

// Hands out the registry's own mutex, so creating a collection class excludes other work done
// under that lock. It is recursive: a thread that already holds it can take it again.
std::recursive_mutex& GenericInstanceMutex()
{
    return Runtime().registryMutex;
}
} // namespace Durnex::Detail
