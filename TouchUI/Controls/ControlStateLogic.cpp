#include "TouchUI/Controls/ControlStateLogic.h"

namespace ControlStateLogic
{
void FillButtonTransitions(std::array<TransitionGroup, 4>& transitions, std::array<std::string, 4>& labels)
{
    // Per state, the states its transitions come from, in list order.
    static constexpr int32_t kSources[4][3] = {{1, 2, 3}, {0, 2, -1}, {0, 1, -1}, {0, 1, 2}};
    for (size_t s = 0; s < transitions.size(); ++s)
    {
        for (int32_t source : kSources[s])
            if (source >= 0)
                transitions[s].list.push_back(std::make_shared<KitoTransition>(KitLiterals::kButtonTransitionNames[source]));
        labels[s] = KitLiterals::kKeepTextMarker;
    }
}
} // namespace ControlStateLogic
