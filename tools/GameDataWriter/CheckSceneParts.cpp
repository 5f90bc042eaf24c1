/*
 * Supplies the pieces that check scenes share: a UI script on an object, a camera, an overlay
 * canvas and a font. Each helper adds its objects straight to the scene being written. Those that
 * can fail log through a guard and return null, and objects added before the failure stay in the
 * scene, so a caller should give up on the scene then.
 */
#include "tools/GameDataWriter/GameScenes.h"
#include <fstream>
#include <iterator>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/UI/CanvasShaders.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptUI/Events/Raycasters.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "tools/GameDataWriter/LevelFile.h"

namespace
{
// The font is read from this fixed path, so the machine that runs the tool must have it installed.
const char* const kCheckFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Returns the object it was given, so that making and adding it fit in one expression.
template<class T>
T& KeepAddedPart(SceneFileWriter& scene, T& object)
{
    scene.Keep(object);
    scene.Add(object);
    return object;
}
} // namespace

// Looks the class up by name in the UI script image alone, so classes from other images are
// reported missing. The scene name serves only the message. The caller gets the untyped script
// instance.
System::Object* AddCheckSceneScriptInstance(SceneFileWriter& scene, GameObject& holder, const char* className,
                                            const char* sceneName)
{
    ScriptClass klass = FindScriptClassInImage(OpenScriptImage(kScriptUIImageName), kScriptUINamespace, className);
    ORVEL_GUARD(klass != nullptr, FormatString("The %s check scene's class %s is missing", sceneName, className), nullptr);
    DurnexScript* script = CreateDurnexScriptForClass(klass);
    scene.Keep(*script);
    scene.Add(*script);
    auto& behaviour = scene.AddComponent<DurnexBehaviour>(holder);
    // The behaviour refers to its script by instance ID, and its instance is read only after the
    // script has been set.
    behaviour.SetScript(script->GetInstanceID());
    behaviour.SetEnabled(true);
    return static_cast<System::Object*>(behaviour.GetInstance());
}

void AddCheckSceneCamera(LevelFile& level)
{
    SceneFileWriter& scene = level.Scene();
    GameObject& eye = level.Object("Main Camera", 0.0F, 0.0F);
    eye.SetTag(kMainCameraTag);
    eye.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, -10.0F));
    auto& camera = scene.AddComponent<Camera>(eye);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0F);
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F));
    camera.SetEnabled(true);
}

// Null is possible only when a raycaster is asked for; without one the result can be used
// unchecked.
GameObject* AddCheckSceneCanvas(SceneFileWriter& scene, const char* sceneName, bool withRaycaster)
{
    GameObject& canvas = scene.MakeGameObject("Canvas", Vector3f(0, 0, 0), true, RectTransform::kClassID);
    scene.AddComponent<Canvas>(canvas).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
    if (withRaycaster)
        ORVEL_GUARD(AddCheckSceneScript<ScriptUI::GraphicRaycaster>(scene, canvas, "GraphicRaycaster", sceneName) != nullptr,
                    FormatString("The %s check scene has no graphic raycaster", sceneName), nullptr);
    return &canvas;
}

Font* AddCheckSceneFont(SceneFileWriter& scene)
{
    std::ifstream file(kCheckFontPath, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened yields no bytes, so the guard below covers both a missing and an empty
    // file.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ORVEL_GUARD(!bytes.empty(), FormatString("The check scene's font %s cannot be read", kCheckFontPath), nullptr);
    auto& glyphs = KeepAddedPart(scene, *SceneFileWriter::Make<Texture2D>());
    ORVEL_GUARD(glyphs.InitTexture(4, 4, Alpha8, 0, 1), "The check scene's glyph texture cannot be made", nullptr);
    auto& fontShader = KeepAddedPart(scene, *SceneFileWriter::Make<Shader>());
    ORVEL_GUARD(fontShader.SetScriptText(kCanvasDefaultFontShaderText), "The canvas font shader does not build", nullptr);
    // The shader's text must have built before a material is made from it.
    Material* fontMaterial = Material::CreateWithShader(&fontShader, 0);
    ORVEL_GUARD(fontMaterial != nullptr, "The check scene's font material cannot be made", nullptr);
    KeepAddedPart(scene, *fontMaterial);
    // The material and the font must name the same glyph texture; the font gets it below.
    fontMaterial->SetTexture(FastPropertyName("_MainTex"), &glyphs);
    auto& font = KeepAddedPart(scene, *SceneFileWriter::Make<Font>());
    font.SetName("DejaVu Sans");
    font.SetConvertCase(Font::kDynamicFont);
    font.SetFontSize(16);
    // DejaVu Sans: ascender 1901 and line height 2384 of 2048 units per em.
    font.SetAscent(16.0F * 1901.0F / 2048.0F);
    // Both measures scale with the font size of 16: the ascent is about 14.85 and the line spacing
    // 18.625. A new size has to change all three.
    font.SetLineSpacing(16.0F * 2384.0F / 2048.0F);
    font.GetFontNames().push_back("DejaVu Sans");
    // The whole font file is copied into the font object, so its data does not depend on the local
    // buffer.
    font.GetFontData().assign(bytes.begin(), bytes.end());
    font.SetTexture(PPtr<Texture>(&glyphs));
    font.SetMaterial(PPtr<Material>(fontMaterial));
    return &font;
}
