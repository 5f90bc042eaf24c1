#include "TouchUI/Controls/RadioGroup.h"
#include <algorithm>
#include "Runtime/Core/Utilities.h"
#include "TouchUI/Panels/PanelScriptCalls.h"

std::vector<std::unique_ptr<RadioGroup>> RadioGroup::groups;

namespace
{
// The groups are the engine's memory: they go at its shutdown, while its
// allocators are still there (a process that starts the engine again could
// not give them back later).
RegisterStartupShutdown s_RegisterGroupFreeing(nullptr, &RadioGroup::ClearGroups, 0);
} // namespace

void RadioGroup::ClearGroups()
{
    std::vector<std::unique_ptr<RadioGroup>>().swap(groups);
}

RadioGroup* RadioGroup::GetGroup(int32_t number)
{
    for (const std::unique_ptr<RadioGroup>& group : groups)
        if (group != nullptr && group->groupNumber == number)
            return group.get();
    groups.push_back(std::make_unique<RadioGroup>(number));
    return groups.back().get();
}

IRadioGroupMember* RadioGroup::GetSelectedMember(int32_t number)
{
    for (const std::unique_ptr<RadioGroup>& group : groups)
    {
        if (group == nullptr || group->groupNumber != number)
            continue;
        for (IRadioGroupMember* member : group->members)
            if (member != nullptr && member->get_Value())
                return member;
        return nullptr;
    }
    return nullptr;
}

IRadioGroupMember* RadioGroup::GetSelectedMember(OrvelEngine::GameObject* gameObject)
{
    return GetSelectedMember(PanelScriptCalls::TransformInstanceId(PanelScriptCalls::TransformOf(gameObject)));
}

void RadioGroup::Remove(IRadioGroupMember* member)
{
    auto found = std::find(members.begin(), members.end(), member);
    if (found != members.end())
        members.erase(found);
}

void RadioGroup::ForgetMember(IRadioGroupMember* member)
{
    for (const std::unique_ptr<RadioGroup>& group : groups)
        if (group != nullptr)
            group->Remove(member);
}

void RadioGroup::DeselectAllBut(IRadioGroupMember* selected)
{
    // A copy: a member told may leave or join the group.
    const std::vector<IRadioGroupMember*> everyone = members;
    for (IRadioGroupMember* member : everyone)
        if (member != nullptr && member != selected)
            member->set_Value(false);
}
