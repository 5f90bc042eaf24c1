#pragma once
// Script classes of input: the input state, touches, the on-screen keyboard and GUI events.
#include "ScriptAPI/Event.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/TouchInfo.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
