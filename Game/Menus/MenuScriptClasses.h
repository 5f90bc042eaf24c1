#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The scene flow's and the menu's script classes in the game's image; the
// kit's image, whose panels and texts they use, is opened first.
void RegisterMenuScriptClasses(Durnex::Image* image);
void ResetMenuStatics();

// The parts registered from their own files.
void RegisterNavigationScriptClasses(Durnex::Image* image);
void RegisterScreenScriptClasses(Durnex::Image* image);
void RegisterButtonScriptClasses(Durnex::Image* image);
// The shop, labels, HUD, results, fader, texts, pages and helpers.
void RegisterHudScriptClasses(Durnex::Image* image);
void ResetHudStatics();
