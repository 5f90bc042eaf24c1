#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The guided shots' script classes in the game's image.
void RegisterShotScriptClasses(Durnex::Image* image);
