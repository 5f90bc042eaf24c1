/*
 * Connects the script layer to the engine through three installers, then registers the rename
 * between two identifier field names of DurnexBehaviour.
 */
#include "Runtime/Durnex/DurnexStartupHooks.h"
#include "Runtime/Durnex/CloneAndUnusedAssetHooks.h"
#include "Runtime/Durnex/ScriptComponentRulesBridge.h"
#include "Runtime/Durnex/ScriptExecutionOrder.h"
#include "Runtime/Serialize/FieldRenameTable.h"

void RegisterDurnexStartupHooks()
{
    InstallScriptExecutionOrderLookup();
    InstallCloneAndUnusedAssetHooks();
    InstallScriptComponentRules();
    RegisterRenamedField("DurnexBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
}
