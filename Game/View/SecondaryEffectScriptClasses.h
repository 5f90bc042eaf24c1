#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The view's parallax layers and the event-driven effect components in the
// game's image.
void RegisterSecondaryEffectScriptClasses(Durnex::Image* image);
