#include "tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include <cstring>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
struct BuiltinText
{
    const char* name;
    const char* text;
};
// Texts of the built-in text assets that have one: the error shader draws
// solid magenta so that a shader that cannot be used is seen at once.
const BuiltinText kBuiltinTexts[] = {
    {"Internal-ErrorShader.shader",
     "Shader \"Hidden/InternalErrorShader\" {\n"
     "SubShader { Pass { Name \"ERROR\" Color (1,0,1,1) } }\n"
     "Fallback Off\n"
     "}\n"},
    // Viewport clears that cannot clear the whole target draw one quad with
    // pass (flags & 7): bit 0 colour (the quad's vertex colour), bit 1 depth
    // (the quad lies on the far plane), bit 2 stencil (written as 0).
    {"Internal-Clear.shader",
     "Shader \"Hidden/Internal-Clear\" {\n"
     "SubShader {\n"
     "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color }\n"
     "Pass { ColorMask 0 ZWrite Off ZTest Always Cull Off Fog { Mode Off } }\n"
     "Pass { ColorMask RGBA ZWrite Off ZTest Always Cull Off Fog { Mode Off } }\n"
     "Pass { ColorMask 0 ZWrite On ZTest Always Cull Off Fog { Mode Off } }\n"
     "Pass { ColorMask RGBA ZWrite On ZTest Always Cull Off Fog { Mode Off } }\n"
     "Pass { ColorMask 0 ZWrite Off ZTest Always Cull Off Fog { Mode Off } Stencil { Ref 0 Comp Always Pass Replace } }\n"
     "Pass { ColorMask RGBA ZWrite Off ZTest Always Cull Off Fog { Mode Off } Stencil { Ref 0 Comp Always Pass Replace } }\n"
     "Pass { ColorMask 0 ZWrite On ZTest Always Cull Off Fog { Mode Off } Stencil { Ref 0 Comp Always Pass Replace } }\n"
     "Pass { ColorMask RGBA ZWrite On ZTest Always Cull Off Fog { Mode Off } Stencil { Ref 0 Comp Always Pass Replace } }\n"
     "}\n"
     "Fallback Off\n"
     "}\n"},
};

void SetBuiltinText(Object& object, const BuiltinResourceRow& row)
{
    TextAsset* asset = dynamic_cast<TextAsset*>(&object);
    if (asset == nullptr)
        return;
    for (const BuiltinText& entry : kBuiltinTexts)
    {
        if (std::strcmp(entry.name, row.name) == 0)
            asset->SetScriptText(entry.text);
    }
}

// Made at run time and deleted once written: only its bytes go to the file.
Object* MakeRowObject(const BuiltinResourceRow& row)
{
    const ClassID classId = ClassNameToId(row.className);
    if (classId == -1)
    {
        WarningString(FormatString("The built-in resource %s is left out: no class %s is registered", row.name, row.className));
        return nullptr;
    }
    Object* object = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
    {
        WarningString(FormatString("The built-in resource %s is left out: the class %s cannot be made", row.name, row.className));
        return nullptr;
    }
    object->ResetToDefaults();
    // A script behaviour (the GUI skin) is made of its script's fields, which
    // live in the script code, not in the class registry.
    if (IsClassDerivedFrom(classId, DurnexBehaviour::kClassID))
        WarningString(FormatString("The built-in resource %s is written without a script: its script's fields are not known here", row.name));
    if (IsClassDerivedFrom(classId, NamedObject::kClassID))
        object->SetName(row.name);
    SetBuiltinText(*object, row);
    return object;
}
} // namespace

int AddBuiltinResourceObjects(SerializedFileWriter& writer, std::span<const BuiltinResourceRow> rows)
{
    int added = 0;
    for (const BuiltinResourceRow& row : rows)
    {
        Object* object = MakeRowObject(row);
        if (object == nullptr)
            continue;
        writer.AddObject(row.pathId, *object);
        DeleteObject(object);
        ++added;
    }
    return added;
}

bool WriteBuiltinResourcesFile(const std::string& path)
{
    SerializedFileWriter writer;
    AddBuiltinResourceObjects(writer, GetBuiltinResourceRows());
    return writer.WriteFile(path);
}
