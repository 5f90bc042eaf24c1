// A check scene of the canvas UI's controls: a camera over a black
// background and an overlay canvas (one canvas unit a screen pixel) with a
// white 200 x 200 button image left of the screen's centre and a red
// 100 x 100 panel above it, a 300 x 300 scroll view right of the centre (a
// dark masked image whose content holds six rows 150 high, placed by hand,
// the first two in the view) with a vertical scrollbar beside it, and a
// router with the touch and standalone modules. The button's stored click
// listener switches the panel's object off: a tap on the button hides the
// panel, and a drag up the view brings the lower rows in.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/UIButton.h"
#include "ScriptUI/Events/InputModules.h"
#include "ScriptUI/Events/Raycasters.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/Mask.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"

namespace
{
template<class T>
T* AddControlScript(SceneFileWriter& scene, GameObject& holder, const char* className)
{
    return AddCheckSceneScript<T>(scene, holder, className, "controls");
}

GameObject& AddControlRect(SceneFileWriter& scene, const char* name, GameObject& parent, Vector2f position, Vector2f size)
{
    GameObject& element = scene.MakeGameObject(name, Vector3f(0, 0, 0), true, RectTransform::kClassID);
    SceneFileWriter::SetParent(element, parent);
    auto* rect = static_cast<RectTransform*>(element.GetTransform());
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta(size);
    return element;
}

GameObject& AddStretchedRect(SceneFileWriter& scene, const char* name, GameObject& parent)
{
    GameObject& element = AddControlRect(scene, name, parent, Vector2f(0, 0), Vector2f(0, 0));
    auto* rect = static_cast<RectTransform*>(element.GetTransform());
    rect->SetAnchorMin(Vector2f(0, 0));
    rect->SetAnchorMax(Vector2f(1, 1));
    return element;
}

bool AddControlImage(SceneFileWriter& scene, GameObject& holder, OrvelEngine::Color colour)
{
    scene.AddComponent<CanvasRenderer>(holder);
    auto* image = AddControlScript<ScriptUI::Image>(scene, holder, "Image");
    if (image == nullptr)
        return false;
    image->color = colour;
    return true;
}

template<class T>
Durnex::Ref<T> ScriptObjectOf(::Object* native)
{
    return Durnex::Ref<T>(static_cast<T*>(static_cast<System::Object*>(GetOrCreateScriptObject(native))));
}
} // namespace

bool AddControlsCheckScene(LevelFile& level, const GameBundleOptions&)
{
    using Durnex::Ref;
    using OrvelEngine::Color;
    SceneFileWriter& scene = level.Scene();
    AddCheckSceneCamera(level);

    GameObject* canvasObject = AddCheckSceneCanvas(scene, "controls", true);
    if (canvasObject == nullptr)
        return false;
    GameObject& canvas = *canvasObject;

    GameObject& panel = AddControlRect(scene, "Panel", canvas, Vector2f(-300, 200), Vector2f(100, 100));
    GameObject& buttonObject = AddControlRect(scene, "Button", canvas, Vector2f(-300, -50), Vector2f(200, 200));
    if (!AddControlImage(scene, panel, Color{1.0F, 0.0F, 0.0F, 1.0F}) ||
        !AddControlImage(scene, buttonObject, Color{1.0F, 1.0F, 1.0F, 1.0F}))
        return false;
    auto* button = AddControlScript<ScriptUI::UIButton>(scene, buttonObject, "UIButton");
    if (button == nullptr)
        return false;
    // A press does not select it, so it shows its normal look after a tap.
    button->navigation.mode = ScriptUI::NavigationMode::None;
    Ref<OrvelEngine::SerializedListener> switchOff = Durnex::New<OrvelEngine::SerializedListener>();
    switchOff->m_Target = ScriptObjectOf<OrvelEngine::Object>(&panel);
    switchOff->m_MethodName = Durnex::NewString("SetActive");
    switchOff->m_Mode = static_cast<int32_t>(OrvelEngine::ListenerMode::Bool);
    switchOff->m_Arguments->m_BoolArgument = false;
    button->onClick->m_PersistentCalls->m_Calls->Add(switchOff);

    // The view spans x 100..400, y -150..150 of the canvas; its content's top starts at the view's top.
    GameObject& view = AddControlRect(scene, "View", canvas, Vector2f(250, 0), Vector2f(300, 300));
    if (!AddControlImage(scene, view, Color{0.1F, 0.1F, 0.1F, 1.0F}) ||
        AddControlScript<ScriptUI::Mask>(scene, view, "Mask") == nullptr)
        return false;
    GameObject& content = AddControlRect(scene, "Content", view, Vector2f(0, -300), Vector2f(300, 900));
    for (int row = 0; row < 6; ++row)
    {
        GameObject& rowObject = AddControlRect(scene, FormatString("Row%d", row).c_str(), content,
                                               Vector2f(0.0F, 375.0F - 150.0F * static_cast<float>(row)), Vector2f(300, 150));
        if (!AddControlImage(scene, rowObject, Color{40.0F * static_cast<float>(row + 1) / 255.0F, 0.0F, 200.0F / 255.0F, 1.0F}))
            return false;
    }
    auto* scroll = AddControlScript<ScriptUI::ScrollRect>(scene, view, "ScrollRect");
    if (scroll == nullptr)
        return false;
    scroll->content = ScriptObjectOf<OrvelEngine::RectTransform>(content.GetTransform());
    scroll->horizontal = false;

    // The scrollbar spans x 420..440 with a yellow handle.
    GameObject& barObject = AddControlRect(scene, "Scrollbar", canvas, Vector2f(430, 0), Vector2f(20, 300));
    GameObject& area = AddStretchedRect(scene, "Sliding Area", barObject);
    GameObject& handle = AddStretchedRect(scene, "Handle", area);
    if (!AddControlImage(scene, barObject, Color{0.2F, 0.2F, 0.2F, 1.0F}) ||
        !AddControlImage(scene, handle, Color{1.0F, 1.0F, 0.0F, 1.0F}))
        return false;
    auto* bar = AddControlScript<ScriptUI::Scrollbar>(scene, barObject, "Scrollbar");
    if (bar == nullptr)
        return false;
    bar->handleRect = ScriptObjectOf<OrvelEngine::RectTransform>(handle.GetTransform());
    bar->direction = static_cast<int32_t>(ScriptUI::ScrollbarDirection::BottomToTop);
    scroll->verticalScrollbar = Ref<ScriptUI::Scrollbar>(bar);

    GameObject& router = scene.MakeGameObject("Event Router", Vector3f(0, 0, 0));
    return AddControlScript<ScriptUI::UIEventRouter>(scene, router, "UIEventRouter") != nullptr &&
           AddControlScript<ScriptUI::TouchInputModule>(scene, router, "TouchInputModule") != nullptr &&
           AddControlScript<ScriptUI::StandaloneInputModule>(scene, router, "StandaloneInputModule") != nullptr;
}
