#pragma once
#include "Runtime/Durnex/ScriptingRuntime.h"

// Whether the script side took care of an exception raised inside a GUI pass
// (its EndGUIFromException answered true); looked up on every use. A missing
// method or one that raises itself handled nothing.
bool OfferGUIExceptionToScripts(ScriptingExceptionPtr exception);
