#pragma once
#include "Runtime/Durnex/InternalCalls.h"

// Hands a native body of one of this library's script calls (textures,
// sprites, meshes, skinned mesh renderers) to the internal-call table under
// its registered name, with the body's signature.
template<class Function>
void BindGraphicsScriptCall(const char* name, Function* function)
{
    RegisterInternalCall(name, function);
}
