#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The transient effects' script classes in the game's image: the particle
// self-destroy, the stretch, the fading sign, the vanishing object and the
// strike area marker.
void RegisterEffectScriptClasses(Durnex::Image* image);
