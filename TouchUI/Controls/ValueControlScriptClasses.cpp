// The script classes of the kit's value controls and text field: the slider
// with its knob, the progress bar, the toggle button and the text field,
// with the settings scenes carry. The created parts (knob, remainder
// sprite, caret) are made through these classes' names.
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/ScriptBinding.h"
#include "TouchUI/Controls/ProgressBar.h"
#include "TouchUI/Controls/Slider.h"
#include "TouchUI/Controls/SliderKnob.h"
#include "TouchUI/Controls/ToggleButton.h"
#include "TouchUI/Controls/UITextField.h"

// Registers parents before children, since each builder needs its parent's Class.
// SpriteControlBase and Button must already be in the image; if either is missing, none of the
// classes here is registered.
void RegisterValueControlClasses(Durnex::Image* image)
{
    using namespace Durnex;
    Class* controlBase = FindClass(image, "", "SpriteControlBase");
    Class* button = FindClass(image, "", "Button");
    if (controlBase == nullptr || button == nullptr)
        return;
    Class* receiver = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "ISerializationCallbackReceiver");
    // Adds the serialization interface when the engine image offers it. Without it the classes are
    // still built, and their two callback methods are still registered by name. The builder is
    // taken by reference, which is why the classes that use this have named builders rather than
    // one chained expression.
    const auto receives = [receiver](auto& builder) {
        if (receiver != nullptr)
            builder.Implements(receiver);
    };
    const auto menu = [](const char* path) { return Attr<OrvelEngine::ComponentMenuPathAttribute>(NewString(path)); };
    // The knob adds no fields and uses Button's constructor. It gets no menu path, unlike the
    // controls further down.
    ClassBuilder<SliderKnob>(image, "", "SliderKnob").Parent(button).Constructor<&Button::ctor>().Build();
    // The shared base of the progress bar and the slider. It is registered with no constructor and
    // no menu path, and its fields reach both children through Parent, so a field added here
    // appears on both.
    ClassBuilder<SplitBarControl> bar(image, "", "SplitBarControl");
    // The built Class is kept because both bars name it as their parent, so this Build has to come
    // before theirs.
    Class* splitBar = bar.Parent(controlBase)
                          .Field("noRemainderSprite", &SplitBarControl::noRemainderSprite)
                          .Field("states", &SplitBarControl::savedStates)
                          .Field("barLayers", &SplitBarControl::savedBarLayers)
                          .Field("remainderLayers", &SplitBarControl::savedRemainderLayers)
                          .Build();
    ClassBuilder<ProgressBar> progressBar(image, "", "ProgressBar");
    progressBar.Parent(splitBar).Attribute(menu("Kito GUI/Controls/Progress Bar"));
    receives(progressBar);
    // Only value is the bar's own; its states and layers come from the shared base.
    progressBar
        .Field("value", &ProgressBar::value)
        .Constructor<&ProgressBar::ctor>()
        .Method<&ProgressBar::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&ProgressBar::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
    ClassBuilder<Slider> slider(image, "", "Slider");
    slider.Parent(splitBar).Attribute(menu("Kito GUI/Controls/Slider"));
    receives(slider);
    // The string is the name the script side knows, and the member behind it may be called
    // something else: transitions is bound to savedTransitions and invokeTarget to
    // savedInvokeTarget. Changing a string changes the script field, while renaming a member does
    // not.
    slider
        .Field("value", &Slider::value)
        .Field("defaultValue", &Slider::defaultValue)
        .Field("endInset", &Slider::endInset)
        .Field("knobOffset", &Slider::knobOffset)
        .Field("knobSize", &Slider::knobSize)
        .Field("transitions", &Slider::savedTransitions)
        .Field("knobLayers", &Slider::savedKnobLayers)
        .Field("invokeTarget", &Slider::savedInvokeTarget)
        .Field("invokeMethod", &Slider::savedInvokeMethod)
        .Constructor<&Slider::ctor>()
        .Method<&Slider::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&Slider::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
    // The toggle descends from the control base and not from Button, so it lists its own event,
    // delay, sound and invoke fields instead of inheriting them.
    ClassBuilder<ToggleButton> toggle(image, "", "ToggleButton");
    toggle.Parent(controlBase).Attribute(menu("Kito GUI/Controls/Toggle Button"));
    receives(toggle);
    // startToggleState and the other plain settings are bound directly to the members the control
    // uses. Fields bound to a saved member are a separate copy, which the two serialization
    // callbacks at the end of the chain are there to exchange with the control.
    toggle
        .Field("startToggleState", &ToggleButton::startToggleState)
        .Field("invokeOnEvent", &ToggleButton::invokeOnEvent)
        .Field("delay", &ToggleButton::delay)
        .Field("suppressHighlightStates", &ToggleButton::suppressHighlightStates)
        .Field("states", &ToggleButton::savedStates)
        .Field("stateLabels", &ToggleButton::savedStateLabels)
        .Field("transitions", &ToggleButton::savedTransitions)
        .Field("layers", &ToggleButton::savedLayers)
        .Field("invokeTarget", &ToggleButton::savedInvokeTarget)
        .Field("invokeMethod", &ToggleButton::savedInvokeMethod)
        .Field("stateChangeSound", &ToggleButton::savedStateChangeSound)
        .Constructor<&ToggleButton::ctor>()
        .Method<&ToggleButton::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&ToggleButton::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
    // The text field also hangs directly from the control base. The caret has no class of its own
    // here: its size, anchor and offset are settings of the field, and the sprite is created from
    // them in MakeCursor.
    ClassBuilder<UITextField> field(image, "", "UITextField");
    field.Parent(controlBase).Attribute(menu("Kito GUI/Controls/Text Field"));
    receives(field);
    // margins is bound to the bare member, so writing the script field does not run SetMargins.
    // The text area and wrap width computed there follow only when SetMargins is called.
    field
        .Field("margins", &UITextField::margins)
        .Field("maxLength", &UITextField::maxLength)
        .Field("multiline", &UITextField::multiline)
        .Field("password", &UITextField::password)
        .Field("cursorSize", &UITextField::cursorSize)
        .Field("cursorAnchor", &UITextField::cursorAnchor)
        .Field("cursorOffset", &UITextField::cursorOffset)
        .Field("cursorOnHandhelds", &UITextField::cursorOnHandhelds)
        .Field("keyboardType", &UITextField::keyboardType)
        .Field("autoCorrect", &UITextField::autoCorrect)
        .Field("alert", &UITextField::alert)
        .Field("hideInput", &UITextField::hideInput)
        .Field("focusOnEventKind", &UITextField::focusOnEventKind)
        .Field("commitWhenFocusLost", &UITextField::commitWhenFocusLost)
        .Field("focusEventKind", &UITextField::focusEventKind)
        .Field("states", &UITextField::savedStates)
        .Field("transitions", &UITextField::savedTransitions)
        .Field("maskCharacter", &UITextField::savedMaskCharacter)
        .Field("invokeTarget", &UITextField::savedInvokeTarget)
        .Field("invokeMethod", &UITextField::savedInvokeMethod)
        .Field("keySound", &UITextField::savedKeySound)
        .Field("fullSound", &UITextField::savedFullSound)
        .Constructor<&UITextField::ctor>()
        .Method<&UITextField::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&UITextField::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
}
