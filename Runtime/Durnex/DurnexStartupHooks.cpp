#include "Runtime/Durnex/DurnexStartupHooks.h"
#include "Runtime/Durnex/ScriptExecutionOrder.h"
#include "Runtime/Serialize/FieldRenameTable.h"

void RegisterDurnexStartupHooks()
{
    InstallScriptExecutionOrderLookup();
    RegisterRenamedField("DurnexBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
}
