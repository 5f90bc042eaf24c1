// A check scene of the canvas UI's events: a camera over a black background
// and an overlay canvas (one canvas unit a screen pixel) with a white
// 200 x 200 button image at the screen's centre and a red 100 x 100 lamp
// image to its right, and a router with the touch and standalone modules.
// The button's event trigger switches the lamp's object off when it is
// clicked, through a stored listener: a tap on the button hides the lamp.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Events/EventTrigger.h"
#include "ScriptUI/Events/InputModules.h"
#include "ScriptUI/Events/Raycasters.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"

namespace
{
template<class T>
T* AddEventScript(SceneFileWriter& scene, GameObject& holder, const char* className)
{
    return AddCheckSceneScript<T>(scene, holder, className, "event");
}

GameObject* AddEventImage(SceneFileWriter& scene, const char* name, GameObject& canvas, Vector2f position, Vector2f size,
                          OrvelEngine::Color colour)
{
    GameObject& element = scene.MakeGameObject(name, Vector3f(0, 0, 0), true, RectTransform::kClassID);
    SceneFileWriter::SetParent(element, canvas);
    auto* rect = static_cast<RectTransform*>(element.GetTransform());
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta(size);
    scene.AddComponent<CanvasRenderer>(element);
    auto* image = AddEventScript<ScriptUI::Image>(scene, element, "Image");
    if (image == nullptr)
        return nullptr;
    image->color = colour;
    return &element;
}
} // namespace

bool AddEventCheckScene(LevelFile& level, const GameBundleOptions&)
{
    SceneFileWriter& scene = level.Scene();
    AddCheckSceneCamera(level);

    GameObject* canvasObject = AddCheckSceneCanvas(scene, "event", true);
    if (canvasObject == nullptr)
        return false;
    GameObject& canvas = *canvasObject;
    GameObject* button = AddEventImage(scene, "Button", canvas, Vector2f(0, 0), Vector2f(200, 200),
                                            OrvelEngine::Color{1.0F, 1.0F, 1.0F, 1.0F});
    GameObject* lamp = AddEventImage(scene, "Lamp", canvas, Vector2f(350, 0), Vector2f(100, 100),
                                          OrvelEngine::Color{1.0F, 0.0F, 0.0F, 1.0F});
    if (button == nullptr || lamp == nullptr)
        return false;
    auto* trigger = AddEventScript<ScriptUI::EventTrigger>(scene, *button, "EventTrigger");
    if (trigger == nullptr)
        return false;
    using Durnex::Ref;
    Ref<ScriptUI::EventTriggerEntry> click = Durnex::New<ScriptUI::EventTriggerEntry>();
    Ref<OrvelEngine::SerializedListener> switchOff = Durnex::New<OrvelEngine::SerializedListener>();
    switchOff->m_Target = Ref<OrvelEngine::Object>(
        static_cast<OrvelEngine::Object*>(static_cast<System::Object*>(GetOrCreateScriptObject(lamp))));
    switchOff->m_MethodName = Durnex::NewString("SetActive");
    switchOff->m_Mode = static_cast<int32_t>(OrvelEngine::ListenerMode::Bool);
    switchOff->m_Arguments->m_BoolArgument = false;
    click->response->m_PersistentCalls->m_Calls->Add(switchOff);
    trigger->entries = Durnex::New<ScriptUI::EventTriggerEntries>();
    trigger->entries->Add(click);

    GameObject& router = scene.MakeGameObject("Event Router", Vector3f(0, 0, 0));
    return AddEventScript<ScriptUI::UIEventRouter>(scene, router, "UIEventRouter") != nullptr &&
           AddEventScript<ScriptUI::TouchInputModule>(scene, router, "TouchInputModule") != nullptr &&
           AddEventScript<ScriptUI::StandaloneInputModule>(scene, router, "StandaloneInputModule") != nullptr;
}
