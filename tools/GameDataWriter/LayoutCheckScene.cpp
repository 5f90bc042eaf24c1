// A check scene of the canvas layout: an orthographic camera over a black
// background and an overlay canvas whose scaler matches the screen to
// 800 x 600, half by width and half by height, holding a column along the
// canvas's top edge: 20 rows, each a coloured image with its number in a
// white text, laid out by a vertical group with padding and spacing and
// sized by a content size fitter. The player shows the rows in order, as
// wide as the screen less the padding, scaled by the scaler's factor.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasShaders.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/Layout/CanvasScaler.h"
#include "ScriptUI/Layout/LayoutElement.h"
#include "ScriptUI/Layout/LayoutGroups.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"

namespace
{
const char* const kLayoutFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

template<class T>
T* AddLayoutScript(SceneFileWriter& scene, GameObject& holder, const char* className)
{
    ScriptClass klass = FindScriptClassInImage(OpenScriptImage(kScriptUIImageName), kScriptUINamespace, className);
    ORVEL_GUARD(klass != nullptr, FormatString("The layout check scene's class %s is missing", className), nullptr);
    DurnexScript* script = CreateDurnexScriptForClass(klass);
    scene.Keep(*script);
    scene.Add(*script);
    auto& behaviour = scene.AddComponent<DurnexBehaviour>(holder);
    behaviour.SetScript(script->GetInstanceID());
    behaviour.SetEnabled(true);
    return static_cast<T*>(static_cast<System::Object*>(behaviour.GetInstance()));
}

GameObject& AddLayoutRect(SceneFileWriter& scene, const std::string& name, GameObject& parent, Vector2f anchorMin, Vector2f anchorMax)
{
    GameObject& element = scene.MakeGameObject(name.c_str(), Vector3f(0, 0, 0), true, RectTransform::kClassID);
    SceneFileWriter::SetParent(element, parent);
    auto* rect = static_cast<RectTransform*>(element.GetTransform());
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
    return element;
}

template<class T>
T& KeepAddedObject(SceneFileWriter& scene, T& object)
{
    scene.Keep(object);
    scene.Add(object);
    return object;
}

// DejaVu Sans as a dynamic font over the canvas font shader; null, logged, when it cannot be made.
Font* AddLayoutFont(SceneFileWriter& scene)
{
    std::ifstream file(kLayoutFontPath, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ORVEL_GUARD(!bytes.empty(), FormatString("The layout check scene's font %s cannot be read", kLayoutFontPath), nullptr);
    auto& glyphs = KeepAddedObject(scene, *SceneFileWriter::Make<Texture2D>());
    ORVEL_GUARD(glyphs.InitTexture(4, 4, Alpha8, 0, 1), "The layout check scene's glyph texture cannot be made", nullptr);
    auto& fontShader = KeepAddedObject(scene, *SceneFileWriter::Make<Shader>());
    ORVEL_GUARD(fontShader.SetScriptText(kCanvasDefaultFontShaderText), "The canvas font shader does not build", nullptr);
    Material* fontMaterial = Material::CreateWithShader(&fontShader, 0);
    ORVEL_GUARD(fontMaterial != nullptr, "The layout check scene's font material cannot be made", nullptr);
    KeepAddedObject(scene, *fontMaterial);
    fontMaterial->SetTexture(FastPropertyName("_MainTex"), &glyphs);
    auto& font = KeepAddedObject(scene, *SceneFileWriter::Make<Font>());
    font.SetName("DejaVu Sans");
    font.SetConvertCase(Font::kDynamicFont);
    font.SetFontSize(16);
    // DejaVu Sans: ascender 1901 and line height 2384 of 2048 units per em.
    font.SetAscent(16.0F * 1901.0F / 2048.0F);
    font.SetLineSpacing(16.0F * 2384.0F / 2048.0F);
    font.GetFontNames().push_back("DejaVu Sans");
    font.GetFontData().assign(bytes.begin(), bytes.end());
    font.SetTexture(PPtr<Texture>(&glyphs));
    font.SetMaterial(PPtr<Material>(fontMaterial));
    return &font;
}
} // namespace

bool AddLayoutCheckScene(LevelFile& level, const GameBundleOptions&)
{
    namespace L = GameData::LayoutCheck;
    SceneFileWriter& scene = level.Scene();
    Font* font = AddLayoutFont(scene);
    if (font == nullptr)
        return false;

    GameObject& eye = level.Object("Main Camera", 0.0F, 0.0F);
    eye.SetTag(kMainCameraTag);
    eye.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, -10.0F));
    auto& camera = scene.AddComponent<Camera>(eye);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0F);
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F));
    camera.SetEnabled(true);

    GameObject& canvas = scene.MakeGameObject("Canvas", Vector3f(0, 0, 0), true, RectTransform::kClassID);
    scene.AddComponent<Canvas>(canvas).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
    auto* scaler = AddLayoutScript<ScriptUI::CanvasScaler>(scene, canvas, "CanvasScaler");
    if (scaler == nullptr)
        return false;
    scaler->scaleMode = static_cast<int32_t>(ScriptUI::CanvasScaleMode::ScreenRelative);
    scaler->referenceResolution = OrvelEngine::Vector2{L::kReferenceWidth, L::kReferenceHeight};
    scaler->widthHeightBlend = L::kBlend;

    GameObject& column = AddLayoutRect(scene, "Column", canvas, Vector2f(0, 1), Vector2f(1, 1));
    auto* columnRect = static_cast<RectTransform*>(column.GetTransform());
    columnRect->SetPivot(Vector2f(0, 1));
    columnRect->SetAnchoredPosition(Vector2f(0, 0));
    columnRect->SetSizeDelta(Vector2f(0, 0));
    auto* group = AddLayoutScript<ScriptUI::VerticalLayoutGroup>(scene, column, "VerticalLayoutGroup");
    auto* fitter = AddLayoutScript<ScriptUI::ContentSizeFitter>(scene, column, "ContentSizeFitter");
    if (group == nullptr || fitter == nullptr)
        return false;
    group->spacing = L::kSpacing;
    group->expandChildHeight = false;
    group->padding = Durnex::New<OrvelEngine::RectOffset>(L::kPadLeft, L::kPadRight, L::kPadTop, L::kPadBottom);
    fitter->verticalFit = static_cast<int32_t>(ScriptUI::SizeFitMode::Preferred);

    for (int i = 0; i < L::kRows; ++i)
    {
        const std::string name = "Row" + std::to_string(i);
        GameObject& row = AddLayoutRect(scene, name, column, Vector2f(0.5F, 0.5F), Vector2f(0.5F, 0.5F));
        scene.AddComponent<CanvasRenderer>(row);
        auto* image = AddLayoutScript<ScriptUI::Image>(scene, row, "Image");
        auto* element = AddLayoutScript<ScriptUI::LayoutElement>(scene, row, "LayoutElement");
        if (image == nullptr || element == nullptr)
            return false;
        const std::array<uint8_t, 3> colour = L::RowColour(i);
        image->color = OrvelEngine::Color{colour[0] / 255.0F, colour[1] / 255.0F, colour[2] / 255.0F, 1.0F};
        element->preferredHeight = L::kRowHeight;
        // The row's number, centred in its left quarter.
        GameObject& label = AddLayoutRect(scene, name + "Label", row, Vector2f(0, 0), Vector2f(0.25F, 1));
        static_cast<RectTransform*>(label.GetTransform())->SetSizeDelta(Vector2f(0, 0));
        scene.AddComponent<CanvasRenderer>(label);
        auto* text = AddLayoutScript<ScriptUI::Text>(scene, label, "Text");
        if (text == nullptr)
            return false;
        text->fontSettings.font = LevelFile::ScriptOf<OrvelEngine::Font>(*font);
        text->fontSettings.fontSize = 12;
        text->fontSettings.alignment = 4;
        text->text = Durnex::NewString(std::to_string(i).c_str());
    }
    return true;
}
