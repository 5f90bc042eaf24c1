#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// The script-side content after its object header: text, image, tooltip.
struct ScriptContentLayout
{
    uint8_t header[kScriptObjectHeaderSize];
    ScriptingStringPtr text;
    ScriptingObjectPtr image;
    ScriptingStringPtr tooltip;
};

GUIContent s_Temporary;
} // namespace

GUIContent& GUIContent::TempFromScript(ScriptingObjectPtr content)
{
    GUIContent& temporary = s_Temporary;
    if (content == nullptr)
    {
        LogMessage("GUIContent is null. Use GUIContent.none.", 0, "", 0, kLogModeWarning, 0, 0);
        temporary.text.Release();
        temporary.tooltip.Release();
        temporary.image = 0;
        return temporary;
    }
    const auto* layout = reinterpret_cast<const ScriptContentLayout*>(content);
    temporary.text.BorrowScriptString(layout->text);
    temporary.tooltip.BorrowScriptString(layout->tooltip);
    // Most controls show no image: no lookup for them.
    const InstanceID image = layout->image != nullptr ? GetScriptObjectInstanceId(layout->image) : 0;
    temporary.image = image != 0 && ObjectFromInstanceId(image) != nullptr ? image : 0;
    return temporary;
}

void GUIContent::CopyFrom(const GUIContent& other)
{
    text.Assign(other.text);
    tooltip.Assign(other.tooltip);
    image = other.image;
}
