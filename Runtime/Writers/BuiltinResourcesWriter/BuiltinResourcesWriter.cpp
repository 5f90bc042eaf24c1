#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/EffectShaders.h"
#include "Runtime/Camera/LightVolumeMeshes.h"
#include "Runtime/Camera/PrePassShaders.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Gles3ProgramCopies.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace
{
const char* const kDefaultFontFileName = "Arial.ttf";
constexpr int32_t kDefaultFontSize = 16;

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
    // Sprites: the texture times the vertex colour (the renderer's tint),
    // blended over what is behind, both faces, no depth writes.
    {"Sprites-Default.shader",
     "Shader \"Sprites/Default\" {\n"
     "Properties { _MainTex (\"Sprite Texture\", 2D) = \"white\" {} }\n"
     "SubShader {\n"
     "Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"
     "Pass { Cull Off Lighting Off ZWrite Off Fog { Mode Off }\n"
     "Blend SrcAlpha OneMinusSrcAlpha\n"
     "SetTexture [_MainTex] { combine texture * primary } } }\n"
     "Fallback Off\n"
     "}\n"},
    // GUI textures: the texture times twice the vertex colour (the
    // element's grey 0.5 draws the texture as it is), blended over the
    // picture, never depth tested.
    {"Internal-GUITexture.shader",
     "Shader \"Hidden/Internal-GUITexture\" {\n"
     "Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
     "SubShader {\n"
     "Lighting Off Cull Off ZWrite Off ZTest Always Fog { Mode Off }\n"
     "Blend SrcAlpha OneMinusSrcAlpha\n"
     "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord }\n"
     "Pass { SetTexture [_MainTex] { combine texture * primary double, texture * primary double } } }\n"
     "Fallback Off\n"
     "}\n"},
    // Immediate-mode GUI images: the texture times the vertex colour, its
    // alpha masked by the clip texture the generated eye-linear coordinates
    // sample through _GUIClipTextureMatrix.
    {"Internal-GUITextureClip.shader",
     "Shader \"Hidden/Internal-GUITextureClip\" {\n"
     "Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
     "SubShader {\n"
     "Lighting Off Cull Off ZWrite Off ZTest Always Fog { Mode Off }\n"
     "Blend SrcAlpha OneMinusSrcAlpha\n"
     "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord }\n"
     "Pass { SetTexture [_MainTex] { combine texture * primary }\n"
     "SetTexture [_GUIClipTexture] { combine previous, previous * texture alpha } } }\n"
     "Fallback Off\n"
     "}\n"},
    // Immediate-mode GUI text: _Color with the font texture's coverage as
    // alpha, masked by the clip texture like the images.
    {"Internal-GUITextureClipText.shader",
     "Shader \"Hidden/Internal-GUITextureClipText\" {\n"
     "Properties { _MainTex (\"Font Texture\", 2D) = \"white\" {} _Color (\"Text Color\", Color) = (1,1,1,1) }\n"
     "SubShader {\n"
     "Lighting Off Cull Off ZWrite Off ZTest Always Fog { Mode Off }\n"
     "Blend SrcAlpha OneMinusSrcAlpha\n"
     "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord }\n"
     "Pass { SetTexture [_MainTex] { constantColor [_Color] combine constant, constant * texture alpha }\n"
     "SetTexture [_GUIClipTexture] { combine previous, previous * texture alpha } } }\n"
     "Fallback Off\n"
     "}\n"},
    // Text of a font: the texture's coverage as alpha over the vertex colour
    // (the text's own colour), both tinted by the material's _Color.
    {"Font.shader",
     "Shader \"GUI/Text Shader\" {\n"
     "Properties {\n"
     "_MainTex (\"Font Texture\", 2D) = \"white\" {}\n"
     "_Color (\"Text Color\", Color) = (1,1,1,1)\n"
     "}\n"
     "SubShader {\n"
     "Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"
     "Lighting Off Cull Off ZWrite Off Fog { Mode Off }\n"
     "Blend SrcAlpha OneMinusSrcAlpha\n"
     "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord }\n"
     "Pass { SetTexture [_MainTex] { combine primary, texture * primary }\n"
     "SetTexture [_MainTex] { constantColor [_Color] combine previous * constant } }\n"
     "}\n"
     "}\n"},
    // Halos and lens flares: additive, coloured by their vertices.
    {"Internal-Halo.shader", kInternalHaloShaderText},
    {"Internal-Flare.shader", kInternalFlareShaderText},
    // The deferred path: lights into the light buffer, the main light's
    // screen shadows, and the camera's depth-normals texture.
    {"Internal-PrePassLighting.shader", kInternalPrePassLightingShaderText},
    {"Internal-PrePassCollectShadows.shader", kInternalPrePassCollectShadowsShaderText},
    {"Internal-CombineDepthNormals.shader", kInternalCombineDepthNormalsShaderText},
};

void SetBuiltinText(Object& object, const BuiltinResourceRow& row)
{
    TextAsset* asset = dynamic_cast<TextAsset*>(&object);
    if (asset == nullptr)
        return;
    for (const BuiltinText& entry : kBuiltinTexts)
    {
        if (std::strcmp(entry.name, row.name) == 0)
            asset->SetScriptText(EngineString(WithGles3Programs(entry.text).c_str()));
    }
}

// The engine image's skin class, when the script runtime runs it.
ScriptClass FindSkinScriptClass()
{
    if (!IsScriptingRuntimeStarted() || GetEngineScriptImage() == nullptr)
        return nullptr;
    return FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "GUISkin");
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
    // live in the script code, not in the class registry: without the
    // engine's script image there is no script to give it.
    if (IsClassDerivedFrom(classId, DurnexBehaviour::kClassID) && FindSkinScriptClass() == nullptr)
        WarningString(FormatString("The built-in resource %s is written without a script: its script's fields are not known here", row.name));
    if (IsClassDerivedFrom(classId, NamedObject::kClassID))
        object->SetName(row.name);
    SetBuiltinText(*object, row);
    return object;
}

// References between the rows' objects become references into the file.
class RowReferenceMapper : public PersistentReferenceMapper
{
public:
    void Add(const Object& object, int32_t pathId) { m_PathIds[object.GetInstanceID()] = pathId; }
    PersistentReference InstanceIdToReference(int32_t instanceId) override
    {
        const auto found = m_PathIds.find(instanceId);
        return found == m_PathIds.end() ? PersistentReference() : PersistentReference{0, found->second};
    }
    int32_t ReferenceToInstanceId(const PersistentReference&) override { return 0; }

private:
    std::unordered_map<int32_t, int32_t> m_PathIds;
};

Object* FindRowObject(const std::vector<std::pair<const BuiltinResourceRow*, Object*>>& made, const char* name,
                      const char* className)
{
    for (const auto& entry : made)
    {
        if (std::strcmp(entry.first->name, name) == 0 && std::strcmp(entry.first->className, className) == 0)
            return entry.second;
    }
    return nullptr;
}

// The default font is a dynamic font named "Arial" carrying DejaVu Sans, with
// its material (the font shader over the font's texture) and its empty
// 256 x 256 single-channel texture, which the font fills at run time.
// The default sprite material draws with the default sprite shader.
void BuildDefaultSpriteMaterial(const std::vector<std::pair<const BuiltinResourceRow*, Object*>>& made)
{
    auto* material = dynamic_cast<Material*>(FindRowObject(made, "Sprites-Default.mat", "Material"));
    auto* shader = dynamic_cast<Shader*>(FindRowObject(made, "Sprites-Default.shader", "Shader"));
    if (material != nullptr && shader != nullptr)
        material->SetShader(shader);
}

// The deferred path's light volumes.
void BuildLightVolumes(const std::vector<std::pair<const BuiltinResourceRow*, Object*>>& made)
{
    for (const char* name : {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"})
    {
        if (auto* mesh = dynamic_cast<Mesh*>(FindRowObject(made, name, "Mesh")))
            BuildLightVolumeMesh(*mesh, name);
    }
}

void BuildDefaultFont(const std::vector<std::pair<const BuiltinResourceRow*, Object*>>& made)
{
    auto* font = dynamic_cast<Font*>(FindRowObject(made, kDefaultFontFileName, "Font"));
    auto* material = dynamic_cast<Material*>(FindRowObject(made, kDefaultFontFileName, "Material"));
    auto* texture = dynamic_cast<Texture2D*>(FindRowObject(made, kDefaultFontFileName, "Texture2D"));
    auto* shader = dynamic_cast<Shader*>(FindRowObject(made, "Font.shader", "Shader"));
    if (texture != nullptr)
        texture->InitTexture(256, 256, Alpha8, 0, 1);
    if (material != nullptr)
    {
        if (shader != nullptr)
            material->SetShader(shader);
        if (texture != nullptr)
            material->SetTexture(FastPropertyName("_MainTex"), texture);
    }
    if (font == nullptr)
        return;
    font->SetName("Arial");
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(kDefaultFontSize);
    // DejaVu Sans: ascender 1901 and line height 2384 of 2048 units per em.
    font->SetAscent(kDefaultFontSize * 1901.0F / 2048.0F);
    font->SetLineSpacing(kDefaultFontSize * 2384.0F / 2048.0F);
    font->GetFontNames().push_back("Arial");
    if (material != nullptr)
        font->SetMaterial(PPtr<Material>(material));
    if (texture != nullptr)
        font->SetTexture(PPtr<Texture>(texture));
    std::ifstream file(kDefaultFontDataPath, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ORVEL_GUARD(!bytes.empty(),
                FormatString("The default font is written without its font data: %s cannot be read", kDefaultFontDataPath));
    font->GetFontData().assign(bytes.begin(), bytes.end());
}

// ---- The built-in GUI skin ----------------------------------------------------

constexpr const char* kDefaultSkinFileName = "GameSkin/GameSkin.guiskin";
constexpr const char* kSkinTexturePrefix = "GameSkin/";

// How the writer draws one of the skin's textures: a square with a border
// of its own colour around a fill; "on" looks are greener, "hover" ones
// lighter, "active" ones bluer.
struct SkinTextureLook
{
    int size;
    int border;
    ColorRGBA edge;
    ColorRGBA fill;
};

bool NameHas(const char* name, const char* part)
{
    return std::strstr(name, part) != nullptr;
}

SkinTextureLook LookOfSkinTexture(const char* name)
{
    const bool window = NameHas(name, "window");
    SkinTextureLook look{window ? 32 : 16, window ? 3 : 2, ColorRGBA(0.1F, 0.1F, 0.1F, 1.0F), ColorRGBA(0.35F, 0.35F, 0.35F, 1.0F)};
    if (NameHas(name, "box"))
        look.fill = ColorRGBA(0.25F, 0.25F, 0.25F, 0.9F);
    if (NameHas(name, "thumb"))
        look.fill = ColorRGBA(0.6F, 0.6F, 0.6F, 1.0F);
    if (NameHas(name, "scrollbar.png") || NameHas(name, "slider.png"))
        look.fill = ColorRGBA(0.18F, 0.18F, 0.18F, 1.0F);
    if (NameHas(name, "textfield"))
        look.fill = ColorRGBA(0.12F, 0.12F, 0.12F, 1.0F);
    if (window)
        look.fill = ColorRGBA(0.2F, 0.2F, 0.25F, 0.95F);
    if (NameHas(name, " on"))
        look.fill.g = std::min(1.0F, look.fill.g + 0.3F);
    if (NameHas(name, "hover") || NameHas(name, "humb hover"))
        look.fill = ColorRGBA(std::min(1.0F, look.fill.r + 0.15F), std::min(1.0F, look.fill.g + 0.15F), std::min(1.0F, look.fill.b + 0.15F),
                              look.fill.a);
    if (NameHas(name, "active"))
        look.fill.b = std::min(1.0F, look.fill.b + 0.4F);
    return look;
}

void DrawSkinTexture(Texture2D& texture, const char* name)
{
    const SkinTextureLook look = LookOfSkinTexture(name);
    if (!texture.InitTexture(look.size, look.size, RGBA32, 0, 1))
        return;
    for (int y = 0; y < look.size; ++y)
    {
        for (int x = 0; x < look.size; ++x)
        {
            const bool edge = x < look.border || y < look.border || x >= look.size - look.border || y >= look.size - look.border;
            texture.SetPixel(0, x, y, edge ? look.edge : look.fill);
        }
    }
}

// One slot of the skin: its field, the backgrounds of its states by texture
// file name (null: none; states normal, hover, active, focused, on-normal,
// on-hover, on-active, on-focused), its offsets and layout numbers.
struct SkinSlot
{
    const char* field;
    const char* name;
    const char* backgrounds[::GUIStyle::kStateCount];
    int border[4];  // left, right, top, bottom
    int padding[4];
    int margin[4];
    int32_t alignment; // a TextAnchor: 0 upper left, 1 upper centre, 3 middle left, 4 middle centre
    float fixedWidth, fixedHeight;
    bool wordWrap, stretchWidth;
};

#define ORVEL_SKIN_TEXTURE(file) "GameSkin/" file
const SkinSlot kSkinSlots[] = {
    {"m_box", "box", {ORVEL_SKIN_TEXTURE("box.png")}, {6, 6, 6, 6}, {4, 4, 4, 4}, {4, 4, 4, 4}, 1, 0, 0, false, true},
    {"m_button",
     "button",
     {ORVEL_SKIN_TEXTURE("button.png"), ORVEL_SKIN_TEXTURE("button hover.png"), ORVEL_SKIN_TEXTURE("button active.png"), nullptr,
      ORVEL_SKIN_TEXTURE("button on.png"), ORVEL_SKIN_TEXTURE("button on hover.png"), ORVEL_SKIN_TEXTURE("button active.png"), nullptr},
     {6, 6, 6, 4}, {6, 6, 3, 3}, {4, 4, 4, 4}, 4, 0, 0, false, true},
    {"m_toggle",
     "toggle",
     {ORVEL_SKIN_TEXTURE("toggle.png"), ORVEL_SKIN_TEXTURE("toggle hover.png"), ORVEL_SKIN_TEXTURE("toggle active.png"), nullptr,
      ORVEL_SKIN_TEXTURE("toggle on.png"), ORVEL_SKIN_TEXTURE("toggle on hover.png"), ORVEL_SKIN_TEXTURE("toggle on active.png"), nullptr},
     {14, 0, 14, 0}, {15, 0, 3, 0}, {4, 4, 4, 4}, 0, 0, 0, false, true},
    {"m_label", "label", {}, {0, 0, 0, 0}, {3, 3, 3, 3}, {4, 4, 4, 4}, 0, 0, 0, true, true},
    {"m_textField",
     "textfield",
     {ORVEL_SKIN_TEXTURE("textfield.png"), ORVEL_SKIN_TEXTURE("textfield hover.png"), nullptr, ORVEL_SKIN_TEXTURE("textfield on.png")},
     {3, 3, 3, 3}, {3, 3, 3, 3}, {4, 4, 4, 4}, 0, 0, 0, false, true},
    {"m_textArea",
     "textarea",
     {ORVEL_SKIN_TEXTURE("textfield.png"), ORVEL_SKIN_TEXTURE("textfield hover.png"), nullptr, ORVEL_SKIN_TEXTURE("textfield on.png")},
     {3, 3, 3, 3}, {3, 3, 3, 3}, {4, 4, 4, 4}, 0, 0, 0, true, true},
    {"m_window",
     "window",
     {ORVEL_SKIN_TEXTURE("window.png"), nullptr, nullptr, nullptr, ORVEL_SKIN_TEXTURE("window on.png")},
     {8, 8, 18, 8}, {8, 8, 18, 8}, {0, 0, 0, 0}, 1, 0, 0, false, true},
    {"m_horizontalSlider", "horizontalslider", {ORVEL_SKIN_TEXTURE("horizontalslider.png")}, {3, 3, 0, 0}, {-1, -1, 0, 0}, {4, 4, 4, 4}, 0, 0, 12, false, true},
    {"m_horizontalSliderThumb",
     "horizontalsliderthumb",
     {ORVEL_SKIN_TEXTURE("slider thumb.png"), ORVEL_SKIN_TEXTURE("slidert humb hover.png"), ORVEL_SKIN_TEXTURE("slider thumb active.png")},
     {4, 4, 0, 0}, {7, 7, 0, 0}, {0, 0, 0, 0}, 0, 12, 12, false, false},
    {"m_verticalSlider", "verticalslider", {ORVEL_SKIN_TEXTURE("verticalslider.png")}, {0, 0, 3, 3}, {0, 0, -1, -1}, {4, 4, 4, 4}, 0, 12, 0, false, false},
    {"m_verticalSliderThumb",
     "verticalsliderthumb",
     {ORVEL_SKIN_TEXTURE("slider thumb.png"), ORVEL_SKIN_TEXTURE("slidert humb hover.png"), ORVEL_SKIN_TEXTURE("slider thumb active.png")},
     {0, 0, 4, 4}, {0, 0, 7, 7}, {0, 0, 0, 0}, 0, 12, 12, false, false},
    {"m_horizontalScrollbar", "horizontalscrollbar", {ORVEL_SKIN_TEXTURE("horizontal scrollbar.png")}, {9, 9, 0, 0}, {0, 0, 0, 0}, {4, 4, 1, 4}, 0, 0, 15, false, true},
    {"m_horizontalScrollbarThumb", "horizontalscrollbarthumb", {ORVEL_SKIN_TEXTURE("horizontal scrollbar thumb.png")}, {6, 6, 0, 0}, {6, 6, 0, 0}, {0, 0, 1, 0}, 0, 0, 13, false, true},
    {"m_horizontalScrollbarLeftButton", "horizontalscrollbarleftbutton", {}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 15, 0, false, false},
    {"m_horizontalScrollbarRightButton", "horizontalscrollbarrightbutton", {}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 15, 0, false, false},
    {"m_verticalScrollbar", "verticalscrollbar", {ORVEL_SKIN_TEXTURE("vertical scrollbar.png")}, {0, 0, 9, 9}, {0, 0, 0, 0}, {1, 4, 4, 4}, 0, 15, 0, false, false},
    {"m_verticalScrollbarThumb", "verticalscrollbarthumb", {ORVEL_SKIN_TEXTURE("vertical scrollbar thumb.png")}, {0, 0, 6, 6}, {0, 0, 6, 6}, {1, 0, 0, 0}, 0, 13, 0, false, false},
    {"m_verticalScrollbarUpButton", "verticalscrollbarupbutton", {}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 15, false, false},
    {"m_verticalScrollbarDownButton", "verticalscrollbardownbutton", {}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 15, false, false},
    {"m_ScrollView", "scrollview", {}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, false, true},
};
#undef ORVEL_SKIN_TEXTURE
static_assert(sizeof(kSkinSlots) / sizeof(kSkinSlots[0]) == 20);

void SetOffset(RectOffset& offset, const int (&sides)[4])
{
    offset.m_Left = sides[0];
    offset.m_Right = sides[1];
    offset.m_Top = sides[2];
    offset.m_Bottom = sides[3];
}

bool SetReferenceField(ScriptingObjectPtr object, ScriptClass klass, const char* name, ScriptingObjectPtr value)
{
    const int32_t offset = ScriptFieldOffset(FindScriptField(klass, name));
    ORVEL_GUARD(offset > 0, FormatString("The skin script has no field %s", name), false);
    std::memcpy(reinterpret_cast<uint8_t*>(object) + offset, &value, sizeof(value));
    return true;
}

// A script style made by its constructor, its record filled from the slot.
ScriptingObjectPtr MakeSkinStyle(ScriptClass styleClass, const SkinSlot& slot,
                                 const std::vector<std::pair<const BuiltinResourceRow*, Object*>>& made)
{
    ScriptingObjectPtr style = NewScriptObject(styleClass);
    if (style == nullptr)
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    RunScriptObjectConstructor(style, &exception);
    ::GUIStyle* record = nullptr;
    std::memcpy(&record, reinterpret_cast<const uint8_t*>(style) + kScriptNativeRecordPtrOffset, sizeof(record));
    ORVEL_GUARD(exception == nullptr && record != nullptr, "The skin's styles cannot be made", nullptr);
    record->m_Name = EngineString(slot.name);
    for (int state = 0; state < ::GUIStyle::kStateCount; ++state)
    {
        record->m_States[state].m_TextColor = ColorRGBA(0.9F, 0.9F, 0.9F, 1.0F);
        if (slot.backgrounds[state] == nullptr)
            continue;
        Object* texture = FindRowObject(made, slot.backgrounds[state], "Texture2D");
        record->m_States[state].m_Background = texture != nullptr ? texture->GetInstanceID() : 0;
    }
    SetOffset(record->m_Border, slot.border);
    SetOffset(record->m_Padding, slot.padding);
    SetOffset(record->m_Margin, slot.margin);
    record->m_Alignment = slot.alignment;
    record->m_FixedWidth = slot.fixedWidth;
    record->m_FixedHeight = slot.fixedHeight;
    record->m_WordWrap = slot.wordWrap ? 1 : 0;
    record->m_StretchWidth = slot.stretchWidth ? 1 : 0;
    return style;
}

// The skin: its script (the engine image's GUISkin), the default font, and
// the twenty styles over the textures the writer drew. Without the engine's
// script image the behaviour stays without a script (said when made).
void BuildDefaultSkin(const std::vector<std::pair<const BuiltinResourceRow*, Object*>>& made)
{
    for (const auto& entry : made)
    {
        if (std::strncmp(entry.first->name, kSkinTexturePrefix, std::strlen(kSkinTexturePrefix)) == 0)
            if (auto* texture = dynamic_cast<Texture2D*>(entry.second))
                DrawSkinTexture(*texture, entry.first->name);
    }
    auto* behaviour = dynamic_cast<DurnexBehaviour*>(FindRowObject(made, kDefaultSkinFileName, "DurnexBehaviour"));
    auto* script = dynamic_cast<DurnexScript*>(FindRowObject(made, "GUISkin", "DurnexScript"));
    const ScriptClass skinClass = FindSkinScriptClass();
    const ScriptClass styleClass = skinClass != nullptr ? FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "GUIStyle") : nullptr;
    if (behaviour == nullptr || script == nullptr || skinClass == nullptr || styleClass == nullptr)
        return;
    // The script row names the class, as a script asset made for it does.
    script->InitFromClass(skinClass);
    script->SetName("GUISkin");
    script->AwakeAfterLoad(kAwakeInstantiated);
    behaviour->SetScript(script->GetInstanceID());
    ScriptingObjectPtr skin = behaviour->GetInstance();
    ORVEL_GUARD(skin != nullptr, "The built-in skin's script object cannot be made", );
    if (Object* font = FindRowObject(made, kDefaultFontFileName, "Font"))
        SetReferenceField(skin, skinClass, "m_Font", GetOrCreateScriptObject(font));
    for (const SkinSlot& slot : kSkinSlots)
    {
        ScriptingObjectPtr style = MakeSkinStyle(styleClass, slot, made);
        if (style == nullptr || !SetReferenceField(skin, skinClass, slot.field, style))
            return;
    }
    // No custom styles: an element left null would be read back as an
    // unnamed default style.
    SetReferenceField(skin, skinClass, "m_CustomStyles", reinterpret_cast<ScriptingObjectPtr>(NewScriptArray(styleClass, 0)));
}

// The terrain's script names the engine image's OrvelEngine.Terrain, so that
// a scene's terrain component built on it is that script class.
void BuildTerrainScript(const std::vector<std::pair<const BuiltinResourceRow*, Object*>>& made)
{
    auto* script = dynamic_cast<DurnexScript*>(FindRowObject(made, "Terrain", "DurnexScript"));
    if (script == nullptr || !IsScriptingRuntimeStarted() || GetEngineScriptImage() == nullptr)
        return;
    const ScriptClass terrainClass = FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "Terrain");
    ORVEL_GUARD(terrainClass != nullptr, "The built-in script Terrain is written without its class: the engine image has none", );
    script->InitFromClass(terrainClass);
    script->SetName("Terrain");
}
// The permission dialog's script names the engine image's dialog class,
// which the GUI adds by that name while a request is pending.
void BuildUserAuthorizationScript(const std::vector<std::pair<const BuiltinResourceRow*, Object*>>& made)
{
    auto* script = dynamic_cast<DurnexScript*>(FindRowObject(made, "UserAuthorizationDialog", "DurnexScript"));
    if (script == nullptr || !IsScriptingRuntimeStarted() || GetEngineScriptImage() == nullptr)
        return;
    const ScriptClass dialogClass = FindScriptClassInImage(GetEngineScriptImage(), "", "UserAuthorizationDialog");
    ORVEL_GUARD(dialogClass != nullptr,
                "The built-in script UserAuthorizationDialog is written without its class: the engine image has none", );
    script->InitFromClass(dialogClass);
    script->SetName("UserAuthorizationDialog");
}

// The dialog's warning picture: a yellow triangle with a dark edge and an
// exclamation mark, on a clear ground.
void DrawWarningSign(Texture2D& texture)
{
    constexpr int kSize = 64;
    if (!texture.InitTexture(kSize, kSize, RGBA32, 0, 1))
        return;
    const ColorRGBA clear(0.0F, 0.0F, 0.0F, 0.0F);
    const ColorRGBA yellow(1.0F, 0.8F, 0.1F, 1.0F);
    const ColorRGBA dark(0.15F, 0.15F, 0.15F, 1.0F);
    for (int y = 0; y < kSize; ++y)
    {
        // Rows from the bottom: the triangle's half width shrinks to 0 at the top.
        const float half = (static_cast<float>(kSize - 4 - y) * 0.5F);
        for (int x = 0; x < kSize; ++x)
        {
            const float fromCentre = std::abs(static_cast<float>(x) + 0.5F - kSize * 0.5F);
            ColorRGBA colour = clear;
            if (y >= 2 && half > 0.0F && fromCentre <= half)
                colour = fromCentre > half - 3.0F || y < 5 ? dark : yellow;
            const bool bar = fromCentre < 3.0F && y >= 22 && y < 46;
            const bool dot = fromCentre < 3.0F && y >= 10 && y < 16;
            if (bar || dot)
                colour = dark;
            texture.SetPixel(0, x, y, colour);
        }
    }
}
} // namespace

const char* const kDefaultFontDataPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int AddBuiltinResourceObjects(SerializedFileWriter& writer, std::span<const BuiltinResourceRow> rows)
{
    std::vector<std::pair<const BuiltinResourceRow*, Object*>> made;
    RowReferenceMapper mapper;
    for (const BuiltinResourceRow& row : rows)
    {
        Object* object = MakeRowObject(row);
        if (object == nullptr)
            continue;
        made.push_back({&row, object});
        mapper.Add(*object, row.pathId);
    }
    BuildDefaultFont(made);
    BuildDefaultSpriteMaterial(made);
    BuildLightVolumes(made);
    BuildDefaultSkin(made);
    BuildTerrainScript(made);
    BuildUserAuthorizationScript(made);
    if (auto* sign = dynamic_cast<Texture2D*>(FindRowObject(made, "WarningSign.psd", "Texture2D")))
        DrawWarningSign(*sign);
    PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
    SetPersistentReferenceMapper(&mapper);
    for (const auto& entry : made)
        writer.AddObject(entry.first->pathId, *entry.second);
    SetPersistentReferenceMapper(previous);
    // The font first: it refers to the others.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DeleteObject(it->second);
    return static_cast<int>(made.size());
}

bool WriteBuiltinResourcesFile(const std::string& path)
{
    SerializedFileWriter writer;
    AddBuiltinResourceObjects(writer, GetBuiltinResourceRows());
    return writer.WriteFile(path);
}
