#pragma once

// Hands the script-field serializer the native types behind the script
// RectOffset and GUIStyle, so that script fields of those classes are
// serialized. Runs with the module's hand-over (IMGUIClasses.h); calling it
// again changes nothing.
void RegisterIMGUIScriptFieldHandlers();
