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
    // Copies _MainTex onto the target: the blit and image-filter copies.
    {"Internal-BlitCopy.shader",
     "Shader \"Hidden/BlitCopy\" {\n"
     "Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
     "SubShader { Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n"
     "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
     "#ifdef VERTEX\n"
     "attribute vec4 _glesVertex;\n"
     "attribute vec4 _glesMultiTexCoord0;\n"
     "uniform highp mat4 glstate_matrix_mvp;\n"
     "varying highp vec2 uv;\n"
     "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
     "#endif\n"
     "#ifdef FRAGMENT\n"
     "uniform sampler2D _MainTex;\n"
     "varying highp vec2 uv;\n"
     "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
     "#endif\n"
     "\" } } } }\n"
     "Fallback Off\n"
     "}\n"},
    // The camera depth texture: opaque objects write depth only.
    {"Camera-DepthTexture.shader",
     "Shader \"Hidden/Camera-DepthTexture\" {\n"
     "SubShader { Tags { \"RenderType\" = \"Opaque\" }\n"
     "Pass { Fog { Mode Off }\n"
     "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
     "#ifdef VERTEX\n"
     "attribute vec4 _glesVertex;\n"
     "uniform highp mat4 glstate_matrix_mvp;\n"
     "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
     "#endif\n"
     "#ifdef FRAGMENT\n"
     "void main() { gl_FragColor = vec4(0.0); }\n"
     "#endif\n"
     "\" } } } }\n"
     "Fallback Off\n"
     "}\n"},
    // The camera depth-normals texture: the view-space normal in xy
    // (stereographic, scaled by 1 / 1.7777) and the linear depth 0..1 over
    // the far plane in zw (high byte, low byte).
    {"Camera-DepthNormalTexture.shader",
     "Shader \"Hidden/Camera-DepthNormalTexture\" {\n"
     "SubShader { Tags { \"RenderType\" = \"Opaque\" }\n"
     "Pass { Fog { Mode Off }\n"
     "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
     "#ifdef VERTEX\n"
     "attribute vec4 _glesVertex;\n"
     "attribute vec3 _glesNormal;\n"
     "uniform highp mat4 glstate_matrix_mvp;\n"
     "uniform highp mat4 glstate_matrix_modelview0;\n"
     "uniform highp mat4 glstate_matrix_invtrans_modelview0;\n"
     "uniform highp vec4 _ProjectionParams;\n"
     "varying highp vec4 normalDepth;\n"
     "void main() {\n"
     "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
     "  normalDepth.xyz = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);\n"
     "  normalDepth.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;\n"
     "}\n"
     "#endif\n"
     "#ifdef FRAGMENT\n"
     "varying highp vec4 normalDepth;\n"
     "void main() {\n"
     "  highp vec2 n = normalDepth.xy / (normalDepth.z + 1.0) / 1.7777 * 0.5 + 0.5;\n"
     "  highp vec2 d = fract(vec2(1.0, 255.0) * normalDepth.w);\n"
     "  d.x -= d.y / 255.0;\n"
     "  gl_FragColor = vec4(n, d);\n"
     "}\n"
     "#endif\n"
     "\" } } } }\n"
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
