// A check scene of the input field: a camera over a black background and an
// overlay canvas (one canvas unit a screen pixel) with a 400 x 80 field at
// the screen's centre over a dark blue image, its green placeholder "Name"
// and its empty white label in DejaVu Sans, and a router with the touch
// module. The field's submit event names the probe's `OnSubmitted` as its
// stored listener: a tap on the field opens the on-screen keyboard, and the
// text typed on it and done is logged once and drawn where the placeholder was.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Text/Font.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Events/InputModules.h"
#include "ScriptUI/Events/Raycasters.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameProbe/GameProbeScriptImage.h"

namespace
{
template<class T>
T* AddFieldSceneScript(SceneFileWriter& scene, GameObject& holder, const char* className)
{
    return AddCheckSceneScript<T>(scene, holder, className, "input field");
}

GameObject& AddFieldSceneRect(SceneFileWriter& scene, const char* name, GameObject& parent, Vector2f size)
{
    GameObject& element = scene.MakeGameObject(name, Vector3f(0, 0, 0), true, RectTransform::kClassID);
    SceneFileWriter::SetParent(element, parent);
    auto* rect = static_cast<RectTransform*>(element.GetTransform());
    rect->SetAnchoredPosition(Vector2f(0, 0));
    rect->SetSizeDelta(size);
    return element;
}

// A left-aligned text of 48 units in the font, vertically centred.
ScriptUI::Text* AddFieldSceneText(SceneFileWriter& scene, GameObject& holder, Font& font, OrvelEngine::Color colour,
                                  const char* text)
{
    scene.AddComponent<CanvasRenderer>(holder);
    auto* label = AddFieldSceneScript<ScriptUI::Text>(scene, holder, "Text");
    if (label == nullptr)
        return nullptr;
    label->fontSettings.font = LevelFile::ScriptOf<OrvelEngine::Font>(font);
    label->fontSettings.fontSize = 48;
    label->fontSettings.alignment = 3; // middle left
    label->color = colour;
    label->text = Durnex::NewString(text);
    return label;
}
} // namespace

bool AddInputFieldCheckScene(LevelFile& level, const GameBundleOptions&)
{
    using Durnex::Ref;
    using OrvelEngine::Color;
    SceneFileWriter& scene = level.Scene();
    Font* font = AddCheckSceneFont(scene);
    if (font == nullptr)
        return false;

    AddCheckSceneCamera(level);

    GameObject* canvasObject = AddCheckSceneCanvas(scene, "input field", true);
    if (canvasObject == nullptr)
        return false;
    GameObject& canvas = *canvasObject;

    // The field spans x -200..200, y -40..40 of the canvas; its texts x -190..190.
    GameObject& fieldObject = AddFieldSceneRect(scene, "Field", canvas, Vector2f(400, 80));
    scene.AddComponent<CanvasRenderer>(fieldObject);
    auto* background = AddFieldSceneScript<ScriptUI::Image>(scene, fieldObject, "Image");
    if (background == nullptr)
        return false;
    background->color = Color{0.0F, 0.0F, 0.4F, 1.0F};
    GameObject& placeholderObject = AddFieldSceneRect(scene, "Placeholder", fieldObject, Vector2f(380, 64));
    ScriptUI::Text* placeholder = AddFieldSceneText(scene, placeholderObject, *font, Color{0.0F, 0.8F, 0.0F, 1.0F}, "Name");
    GameObject& labelObject = AddFieldSceneRect(scene, "Label", fieldObject, Vector2f(380, 64));
    ScriptUI::Text* label = AddFieldSceneText(scene, labelObject, *font, Color{1.0F, 1.0F, 1.0F, 1.0F}, "");
    auto* field = AddFieldSceneScript<ScriptUI::InputField>(scene, fieldObject, "InputField");
    if (placeholder == nullptr || label == nullptr || field == nullptr)
        return false;
    field->highlightGraphic = Ref<ScriptUI::UIGraphic>(background);
    field->displayText = Ref<ScriptUI::Text>(label);
    field->placeholder = Ref<ScriptUI::UIGraphic>(placeholder);

    // The probe hears the submit through the event's own argument.
    GameObject& probeObject = scene.MakeGameObject("Submit Probe", Vector3f(0, 0, 0));
    auto* probe = level.Script<OrvelEngine::Object>(probeObject, kGameProbeImageName, "SubmitProbe");
    if (probe == nullptr)
        return false;
    Ref<OrvelEngine::SerializedListener> logged = Durnex::New<OrvelEngine::SerializedListener>();
    logged->m_Target = Ref<OrvelEngine::Object>(probe);
    logged->m_MethodName = Durnex::NewString("OnSubmitted");
    logged->m_Mode = static_cast<int32_t>(OrvelEngine::ListenerMode::EventDefined);
    field->onSubmit->m_PersistentCalls->m_Calls->Add(logged);

    GameObject& router = scene.MakeGameObject("Event Router", Vector3f(0, 0, 0));
    return AddFieldSceneScript<ScriptUI::UIEventRouter>(scene, router, "UIEventRouter") != nullptr &&
           AddFieldSceneScript<ScriptUI::TouchInputModule>(scene, router, "TouchInputModule") != nullptr;
}
