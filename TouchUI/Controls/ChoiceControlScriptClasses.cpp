// The script classes of the ready-made buttons (action, change-panel,
// load-scene and web-link), the radio button and the panel tab. Plain
// fields come before the reference and array fields, as with the button.
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/ScriptBinding.h"
#include "TouchUI/Controls/ActionButton.h"
#include "TouchUI/Controls/ChangePanelButton.h"
#include "TouchUI/Controls/LoadSceneButton.h"
#include "TouchUI/Controls/PanelTab.h"
#include "TouchUI/Controls/RadioButton.h"
#include "TouchUI/Controls/WeblinkButton.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/PanelManager.h"

// Expects Button and SpriteControlBase to be registered in this image already, because they are
// looked up by name as parents. Within the function only one order matters: RadioButton has to be
// built before PanelTab, which uses the resulting class as its parent.
void RegisterChoiceControlClasses(Durnex::Image* image)
{
    using namespace Durnex;
    Class* button = FindClass(image, "", "Button");
    Class* controlBase = FindClass(image, "", "SpriteControlBase");
    // Comes from the engine's image, not the one being filled. It may be null; the classes are
    // then still built, only without the interface.
    Class* receiver = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "ISerializationCallbackReceiver");
    // A missing parent ends the registration before the first class is built, so there is never a
    // partial set from this cause.
    if (button == nullptr || controlBase == nullptr)
        return;
    // Makes a fresh attribute for each class from its menu path.
    const auto menu = [](const char* path) { return Attr<OrvelEngine::ComponentMenuPathAttribute>(NewString(path)); };
    // Adds nothing but a menu path; its fields and callbacks are those inherited from Button.
    ClassBuilder<ActionButton>(image, "", "ActionButton")
        .Parent(button)
        .Attribute(menu("Kito GUI/Controls/Action Button"))
        .Build();
    // The builder is a named variable here because the optional Implements call interrupts the
    // chain.
    ClassBuilder<ChangePanelButton> change(image, "", "ChangePanelButton");
    change.Parent(button).Attribute(menu("Kito GUI/Controls/Change Panel Button"));
    if (receiver != nullptr)
        change.Implements(receiver);
    // Numbers and flags are bound directly, but panelManager and panelName are bound to their
    // saved counterparts, since the working fields are a raw pointer and a std::string. The class
    // registers its own callback pair, which calls Button's first and then moves these two values;
    // without it they would not reach the scene or come back.
    change.Field("panelAction", &ChangePanelButton::panelAction)
        .Field("releaseOtherPointers", &ChangePanelButton::releaseOtherPointers)
        .Field("panelManager", &ChangePanelButton::savedPanelManager)
        .Field("panelName", &ChangePanelButton::savedPanelName)
        .Constructor<&ChangePanelButton::ctor>()
        .Method<&ChangePanelButton::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&ChangePanelButton::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
    ClassBuilder<LoadSceneButton> load(image, "", "LoadSceneButton");
    load.Parent(button).Attribute(menu("Kito GUI/Controls/Load Scene Button"));
    if (receiver != nullptr)
        load.Implements(receiver);
    // Both fields are saved forms, so their values depend on the callback pair registered with
    // them. StartLoad is registered under a shared constant, so code that calls the method by name
    // can use the same spelling.
    load.Field("sceneName", &LoadSceneButton::savedSceneName)
        .Field("loadScreenPanel", &LoadSceneButton::savedLoadScreenPanel)
        .Method<&LoadSceneButton::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&LoadSceneButton::OnAfterDeserialize>("OnAfterDeserialize")
        .Method<&LoadSceneButton::StartLoad>(KitLiterals::kLoadSceneMethod)
        .Build();
    ClassBuilder<WeblinkButton> link(image, "", "WeblinkButton");
    link.Parent(button).Attribute(menu("Kito GUI/Controls/Weblink Button"));
    if (receiver != nullptr)
        link.Implements(receiver);
    // The same pattern as the scene button: one saved string, its callback pair and a method
    // registered under a shared name.
    link.Field("url", &WeblinkButton::savedUrl)
        .Method<&WeblinkButton::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&WeblinkButton::OnAfterDeserialize>("OnAfterDeserialize")
        .Method<&WeblinkButton::OpenLink>(KitLiterals::kOpenLinkMethod)
        .Build();

    // The parent is the sprite control, not Button, so the states, transitions, labels, layers and
    // invocation settings have to be listed again here.
    ClassBuilder<RadioButton> radio(image, "", "RadioButton");
    radio.Parent(controlBase).Attribute(menu("Kito GUI/Controls/Radio Button"));
    if (receiver != nullptr)
        radio.Implements(receiver);
    // The result of Build is kept because PanelTab needs it as its parent.
    Class* radioClass = radio.Field("groupByParent", &RadioButton::groupByParent)
                            .Field("radioGroupNumber", &RadioButton::radioGroupNumber)
                            .Field("defaultValue", &RadioButton::defaultValue)
                            .Field("invokeOnEvent", &RadioButton::invokeOnEvent)
                            .Field("delay", &RadioButton::delay)
                            .Field("noHoverEffect", &RadioButton::noHoverEffect)
                            .Field("states", &RadioButton::savedStates)
                            .Field("transitions", &RadioButton::savedTransitions)
                            .Field("stateLabels", &RadioButton::savedStateLabels)
                            .Field("layers", &RadioButton::savedLayers)
                            .Field("invokeTarget", &RadioButton::savedInvokeTarget)
                            .Field("invokeMethod", &RadioButton::savedInvokeMethod)
                            .Field("soundToPlay", &RadioButton::savedSoundToPlay)
                            .Constructor<&RadioButton::ctor>()
                            .Method<&RadioButton::OnBeforeSerialize>("OnBeforeSerialize")
                            .Method<&RadioButton::OnAfterDeserialize>("OnAfterDeserialize")
                            .Build();
    ClassBuilder<PanelTab> tab(image, "", "PanelTab");
    tab.Parent(radioClass).Attribute(menu("Kito GUI/Controls/Panel Tab"));
    if (receiver != nullptr)
        tab.Implements(receiver);
    // Lists only what the tab adds; the radio settings come through the parent class.
    tab.Field("toggleMode", &PanelTab::toggleMode)
        .Field("initialValue", &PanelTab::initialValue)
        .Field("panelManager", &PanelTab::savedPanelManager)
        .Field("panel", &PanelTab::savedPanel)
        .Constructor<&PanelTab::ctor>()
        .Method<&PanelTab::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&PanelTab::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
}
