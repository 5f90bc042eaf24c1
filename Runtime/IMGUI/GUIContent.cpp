#include "Runtime/IMGUI/GUIContent.h"
#include <cstring>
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

// The temporary's text as a view of the script string. Drawing the same
// content again (the empty content of a scrollbar's four parts) finds the
// view already in place and leaves it as the borrow would make it.
void BorrowInto(UTF16String& text, ScriptingStringPtr string)
{
    if (!text.Owns())
    {
        int32_t length = 0;
        if (string != nullptr)
            std::memcpy(&length, reinterpret_cast<const uint8_t*>(string) + kScriptStringLengthOffset, sizeof(length));
        const uint16_t* units =
            length > 0 ? reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(string) + kScriptStringCharsOffset) : nullptr;
        if (text.Characters() == units && text.Length() == (length > 0 ? length : 0))
            return;
    }
    text.BorrowScriptString(string);
}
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
    BorrowInto(temporary.text, layout->text);
    BorrowInto(temporary.tooltip, layout->tooltip);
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
