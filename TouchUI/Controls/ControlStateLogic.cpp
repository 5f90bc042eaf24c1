/*
 * Fills the default transition lists and labels of the push and radio buttons, and lets a text
 * created during play join existing transitions. The two fill functions append, so they expect
 * empty lists; a second call would double the entries.
 */
#include "TouchUI/Controls/ControlStateLogic.h"

namespace ControlStateLogic
{
void FillButtonTransitions(std::array<TransitionGroup, 4>& transitions, std::array<std::string, 4>& labels)
{
    // Per state, the states its transitions come from, in list order.
    static constexpr int32_t kSources[4][3] = {{1, 2, 3}, {0, 2, -1}, {0, 1, -1}, {0, 1, 2}};
    for (size_t s = 0; s < transitions.size(); ++s)
    {
        // Negative entries only pad the table: state 1 has {0, 2, -1} and gets two transitions,
        // named after states 0 and 2. Order matters, since WaitingForPressTransition checks the
        // first two by position.
        for (int32_t source : kSources[s])
            if (source >= 0)
                transitions[s].list.push_back(std::make_shared<KitoTransition>(KitLiterals::kButtonTransitionNames[source]));
        labels[s] = KitLiterals::kKeepTextMarker;
    }
}

void FillRadioTransitions(std::array<TransitionGroup, 3>& transitions, std::array<std::string, 3>& labels)
{
    // Rows follow the states selected, unselected and disabled, and no row names its own state as
    // a source.
    const char* const from[3][2] = {
        {KitLiterals::kRadioFromUnselected, KitLiterals::kButtonTransitionNames[3]},
        {KitLiterals::kRadioFromSelected, KitLiterals::kButtonTransitionNames[3]},
        {KitLiterals::kRadioFromSelected, KitLiterals::kRadioFromUnselected},
    };
    for (size_t s = 0; s < transitions.size(); ++s)
    {
        for (const char* name : from[s])
            transitions[s].list.push_back(std::make_shared<KitoTransition>(name));
        labels[s] = KitLiterals::kKeepTextMarker;
    }
}

void AddNewTextToTransitions(const std::vector<TransitionGroup*>& lists, bool hadText, const BitmapText* textObject,
                             OrvelEngine::GameObject* textOwner)
{
    // A text that existed before is skipped, so it is not added again.
    if (hadText || !ControlSharedLogic::Live(textObject) || !ControlScriptCalls::IsPlaying())
        return;
    for (TransitionGroup* list : lists)
        if (list != nullptr)
            for (const std::shared_ptr<KitoTransition>& transition : list->list)
                if (transition != nullptr)
                    transition->AddAffectedObject(textOwner);
}
} // namespace ControlStateLogic
