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
#include "Runtime/BaseObject/GameObjects.h"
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

template<class T>
T* AddLayoutScript(SceneFileWriter& scene, GameObject& holder, const char* className)
{
    return AddCheckSceneScript<T>(scene, holder, className, "layout");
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

} // namespace

bool AddLayoutCheckScene(LevelFile& level, const GameBundleOptions&)
{
    namespace L = GameData::LayoutCheck;
    SceneFileWriter& scene = level.Scene();
    Font* font = AddCheckSceneFont(scene);
    if (font == nullptr)
        return false;

    AddCheckSceneCamera(level);

    GameObject& canvas = *AddCheckSceneCanvas(scene, "layout", false);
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
