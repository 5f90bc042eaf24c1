#pragma once
// The editor rows of the toggle buttons' state list, shared by the sprite
// toggle (whose states are its animations) and the mesh toggle (whose states
// are names): a row adding a state before the disabled one and removing the
// selected one with its transition list and label, and a row editing the
// selected state's name (the disabled state keeps its own).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "TouchUI/Animation/EditorGui.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/KitLiterals.h"

namespace ToggleStateRows
{
// A state's list: one transition of the toggle's name.
inline std::unique_ptr<TransitionGroup> OneTransitionList()
{
    auto list = std::make_unique<TransitionGroup>();
    list->list.push_back(std::make_shared<KitoTransition>(KitLiterals::kToggleTransitionName));
    return list;
}

// The add and remove row. `addState` inserts the new state with its list
// and label (the two toggles place the label apart).
template<class States, class AddState>
float DrawStateListRow(States& states, std::vector<std::unique_ptr<TransitionGroup>>& transitions, std::vector<std::string>& stateLabels,
                       int32_t& startToggleState, int32_t selected, bool wide, AddState&& addState)
{
    EditorGui* gui = GetEditorGui();
    if (gui == nullptr)
        return 14.0F;
    gui->BeginRowAtMost(50.0F);
    const char* addCaption = wide ? KitLiterals::kToggleAddStateAltCaption : KitLiterals::kToggleAddStateCaption;
    const char* addStyle = wide ? KitLiterals::kToggleAddStateAltStyle : KitLiterals::kToggleAddStateStyle;
    if (gui->LayoutStyledButton(addCaption, addStyle))
        addState();
    if (states.size() > 2 && selected >= 0 && static_cast<size_t>(selected) < states.size() - 1)
    {
        const char* removeCaption = wide ? KitLiterals::kToggleRemoveStateAltCaption : KitLiterals::kToggleRemoveStateCaption;
        const char* removeStyle = wide ? KitLiterals::kToggleRemoveStateAltStyle : KitLiterals::kToggleRemoveStateStyle;
        if (gui->LayoutStyledButton(removeCaption, removeStyle))
        {
            const auto at = static_cast<std::ptrdiff_t>(selected);
            states.erase(states.begin() + at);
            if (static_cast<size_t>(selected) < transitions.size())
                transitions.erase(transitions.begin() + at);
            if (static_cast<size_t>(selected) < stateLabels.size())
                stateLabels.erase(stateLabels.begin() + at);
        }
        startToggleState %= static_cast<int32_t>(states.size());
    }
    if (wide)
        gui->FlexibleSpace();
    gui->EndRow();
    return 14.0F;
}

// The name row. `nameOf` answers the name of state i (null for none).
template<class NameOf>
float DrawStateNameRow(size_t stateCount, int32_t selected, NameOf&& nameOf)
{
    EditorGui* gui = GetEditorGui();
    if (gui == nullptr || selected < 0 || static_cast<size_t>(selected) >= stateCount)
        return 28.0F;
    std::string* name = nameOf(static_cast<size_t>(selected));
    if (name == nullptr)
        return 28.0F;
    gui->BeginRowAtMost(50.0F);
    gui->AddSpace(20.0F);
    gui->LayoutLabel(KitLiterals::kToggleStateNameCaption);
    const std::string edited = gui->LayoutTextField(*name);
    // The disabled state keeps its name.
    if (static_cast<size_t>(selected) < stateCount - 1)
        *name = edited;
    gui->EndRow();
    return 28.0F;
}
} // namespace ToggleStateRows
