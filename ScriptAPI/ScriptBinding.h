#pragma once
// How script code reaches the engine: the engine's script image, typed script calls, attributes, listener calls and script events.
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/ListenerCalls.h"
#include "ScriptAPI/ListenerInvocationList.h"
#include "ScriptAPI/ScriptAttributes.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/ScriptEvent.h"
