#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The kit's script classes form the script image "TouchUI.dll" (over the
// engine image "OrvelEngine.dll", whose DurnexBehaviour its components
// extend): the control interface "IUIObject", the "UIManager" component,
// the sprite root "SpriteRoot" with its value types, the
// "FrameAnimationPump", "ScreenPlacement" with its two alignments, the
// text component "BitmapText", and the kit's animator "AnimationRunner".
constexpr const char* kTouchUIImageName = "TouchUI.dll";
void RegisterTouchUIScriptImage(Durnex::Image* image);
