/*
 * Start-up entry that passes straight on to the script-field handler registration.
 */
#include "Runtime/IMGUI/IMGUIClasses.h"
#include "Runtime/IMGUI/IMGUIScriptFields.h"

void RegisterIMGUIClasses()
{
    RegisterIMGUIScriptFieldHandlers();
}
