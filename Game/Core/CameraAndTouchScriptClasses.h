#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The camera rig and the on-screen touch controls in
// the game's image; the kit's image, whose controls they use, is opened
// first.
void RegisterCameraAndTouchScriptClasses(Durnex::Image* image);
