#include "Runtime/IMGUI/IMGUIScriptFields.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptSerialization/EngineValueTypes.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"

namespace
{
// A style read or remapped into a script object lets the script side
// rebuild what it derives from the native values.
void InvokeGUIStyleAfterDeserialize(ScriptingObjectPtr style)
{
    ScriptingManager* manager = ScriptingManagerInstance();
    if (style == nullptr || manager == nullptr)
        return;
    // Looked up on every call: the style class may be reloaded.
    ScriptMethodRef method = FindScriptMethodInHierarchy(manager->GetCommonClasses().guiStyle, "InternalOnAfterDeserialize", 0);
    if (method.IsNull())
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.target = style;
    invocation.Call();
}
} // namespace

void RegisterIMGUIScriptFieldHandlers()
{
    const EngineValueType rectOffset = MakeEngineValueType<RectOffset>();
    const EngineValueType style = MakeEngineValueType<GUIStyle>(&InvokeGUIStyleAfterDeserialize);
    RegisterEngineValueType(ScriptValueShape::RectOffset, &rectOffset);
    RegisterEngineValueType(ScriptValueShape::GUIStyle, &style);
}
