#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The enemies, hazards, relays and the hero's damage handler as classes of
// "Game.dll", and the timed destroy they leave behind.
void RegisterEnemyScriptClasses(Durnex::Image* image);
// Their static events, dropped when the runtime they belong to goes away.
void ResetEnemyStatics();
