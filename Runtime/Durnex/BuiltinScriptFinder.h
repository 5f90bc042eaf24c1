#pragma once
// The scripts of the engine's built-in resource file (the GUI skin's, the
// user-authorization dialog's, ...) are in no game's script list: the
// script manager's lookups by class and by name ask this finder after the
// list, and a script it gives joins the list. Set by the engine's graphics
// start-up, which owns the built-in resource table; null: none.
class DurnexScript;
typedef DurnexScript* (*BuiltinScriptFinder)(const char* className);
void SetBuiltinScriptFinder(BuiltinScriptFinder finder);
