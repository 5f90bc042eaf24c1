#pragma once
// Radio groups: the members sharing one group number, of which at most one
// is selected. Every member (the sprite radio button, the panel tab, the
// mesh radio button) implements IRadioGroupMember; deselecting the others
// goes through that interface, so a group may mix member classes.
#include <cstdint>
#include <memory>
#include <vector>

namespace OrvelEngine
{
class GameObject;
}

class IRadioGroupMember
{
public:
    virtual ~IRadioGroupMember() = default;
    virtual bool get_Value() = 0;
    virtual void set_Value(bool value) = 0;
};

class RadioGroup
{
public:
    explicit RadioGroup(int32_t number) : groupNumber(number) {}

    int32_t groupNumber;
    std::vector<IRadioGroupMember*> members;

    // Every group made so far, in the order made; they stay for the engine
    // run, and its shutdown frees them.
    static std::vector<std::unique_ptr<RadioGroup>> groups;
    // The first group of that number, made and registered when there is none.
    static RadioGroup* GetGroup(int32_t number);
    // The first selected member of the first group of that number (or of
    // the group numbered by the instance id of the object's transform).
    static IRadioGroupMember* GetSelectedMember(int32_t number);
    static IRadioGroupMember* GetSelectedMember(OrvelEngine::GameObject* gameObject);
    // The static set-up of a run: no groups, and no storage kept.
    static void ClearGroups();
    // Takes the member out of every group still registered.
    static void ForgetMember(IRadioGroupMember* member);

    void Remove(IRadioGroupMember* member);
    // Every member but `selected` set to false, in member order.
    void DeselectAllBut(IRadioGroupMember* selected);
};
