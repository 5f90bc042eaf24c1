#pragma once
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Controls/Selectable.h"

// OrvelEngine.UI.UIButton ("UI/Button"): a selectable that raises its click
// event on a left click or a submit, and after a submit shows its pressed
// look for the fade duration of real time.
namespace ScriptUI
{
class UIButton : public Selectable, public IPressClickReceiver, public ISubmitActionReceiver
{
public:
    Ref<E::ScriptEvent> onClick;

    void ctor();
    Ref<E::ScriptEvent> get_onClick() { return onClick; }
    void set_onClick(Ref<E::ScriptEvent> value) { onClick = value; }

    // Raises onClick when live and interactable.
    void Press();
    void OnPressClick(Ref<PointerEventInfo> record) override;
    void OnSubmitAction(Ref<UIEventData> record) override;
};

Durnex::Class* RegisterUIButtonClass(Durnex::Image* image, Durnex::Class* selectable);
} // namespace ScriptUI
