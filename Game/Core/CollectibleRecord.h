#pragma once
// One numbered collectible of a level: three per level session.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"

class CollectibleRecord : public System::Object
{
public:
    Durnex::Ref<System::String> name;
    int32_t index = 0;
    // Found in this play.
    bool found = false;
    // Found in an earlier play (read at the level's start).
    bool foundBefore = false;
    // Found now or before; computed when saving.
    bool foundEver = false;
};
