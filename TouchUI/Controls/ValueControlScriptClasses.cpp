// The script classes of the kit's value controls and text field: the slider
// with its knob, the progress bar, the toggle button and the text field,
// with the plain settings scenes carry. The created parts (knob, remainder
// sprite, caret) are made through these classes' names.
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "TouchUI/Controls/ProgressBar.h"
#include "TouchUI/Controls/Slider.h"
#include "TouchUI/Controls/SliderKnob.h"
#include "TouchUI/Controls/ToggleButton.h"
#include "TouchUI/Controls/UITextField.h"

void RegisterValueControlClasses(Durnex::Image* image)
{
    using namespace Durnex;
    Class* controlBase = FindClass(image, "", "SpriteControlBase");
    Class* button = FindClass(image, "", "Button");
    if (controlBase == nullptr || button == nullptr)
        return;
    ClassBuilder<SliderKnob>(image, "", "SliderKnob").Parent(button).Constructor<&Button::ctor>().Build();
    ClassBuilder<SplitBarControl> bar(image, "", "SplitBarControl");
    Class* splitBar = bar.Parent(controlBase).Field("noRemainderSprite", &SplitBarControl::noRemainderSprite).Build();
    ClassBuilder<ProgressBar>(image, "", "ProgressBar")
        .Parent(splitBar)
        .Field("value", &ProgressBar::value)
        .Constructor<&ProgressBar::ctor>()
        .Build();
    ClassBuilder<Slider>(image, "", "Slider")
        .Parent(splitBar)
        .Field("value", &Slider::value)
        .Field("defaultValue", &Slider::defaultValue)
        .Field("endInset", &Slider::endInset)
        .Field("knobOffset", &Slider::knobOffset)
        .Field("knobSize", &Slider::knobSize)
        .Constructor<&Slider::ctor>()
        .Build();
    ClassBuilder<ToggleButton>(image, "", "ToggleButton")
        .Parent(controlBase)
        .Field("startToggleState", &ToggleButton::startToggleState)
        .Field("invokeOnEvent", &ToggleButton::invokeOnEvent)
        .Field("delay", &ToggleButton::delay)
        .Field("suppressHighlightStates", &ToggleButton::suppressHighlightStates)
        .Constructor<&ToggleButton::ctor>()
        .Build();
    ClassBuilder<UITextField>(image, "", "UITextField")
        .Parent(controlBase)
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
        .Constructor<&UITextField::ctor>()
        .Build();
}
