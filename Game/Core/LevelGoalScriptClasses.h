#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The level's goals and secondary effects in the game's image: breakables
// and the animation switch, the level timer, numbered collectibles and the
// secret, event sounds, the shakes, the noise and the easing curves.
void RegisterLevelGoalScriptClasses(Durnex::Image* image);
void ResetLevelGoalStatics();
