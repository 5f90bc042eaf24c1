/*
 * Holds the alpha and switches of a canvas group and announces their changes to the subtree. The
 * setters, a change of father, awakening and joining or leaving the update lists all go through
 * NotifyChanged, which sends one message down the hierarchy. No combined alpha is stored here:
 * CombineCanvasGroupAlpha works it out from the current groups each time it is called.
 */
#include "Runtime/UI/CanvasGroup.h"
#include <algorithm>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"

namespace
{
// Every field of the group carries this type-tree meta flag.
const FieldMetaFlags kCanvasGroupFieldFlags = 2048;
} // namespace

// The defaults are neutral: alpha 1 leaves the product unchanged, and the walk goes on to the
// groups above.
CanvasGroup::CanvasGroup(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Alpha(1.0F), m_Interactable(true), m_BlocksRaycasts(true), m_IgnoreParentGroups(false)
{
}

void CanvasGroup::RegisterClass()
{
    RegisterObjectClass<CanvasGroup>(&ProduceObject<CanvasGroup>, false);
}

void CanvasGroup::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

// A new father can bring different groups above this one, which changes the combined alpha below
// although no field here changed.
void CanvasGroup::InitializeClass()
{
    RegisterMessageHandler(
        kClassID, kOnTransformParentChanged,
        [](Object* receiver, int, MessageData&) { static_cast<CanvasGroup*>(receiver)->NotifyChanged(); },
        MessageIdentifier::kNoParameter);
}

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha", kCanvasGroupFieldFlags);
    transfer.Transfer(m_Interactable, "m_Interactable", kCanvasGroupFieldFlags);
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts", kCanvasGroupFieldFlags);
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups", kCanvasGroupFieldFlags);
    // Pads after the three switches so that whatever is transferred next starts on a 4-byte
    // boundary.
    transfer.AlignTo4();
}
// The template body is defined in this source file, so its instantiations have to be made here.
ORVEL_INSTANTIATE_TRANSFER(CanvasGroup);

void CanvasGroup::AwakeAfterLoad(AwakeMode mode)
{
    // Joining the update lists announces the group, and a script hearing it
    // below may destroy this group (or its game object) at once.
    const ObjectLifeCheck life(*this);
    Super::AwakeAfterLoad(mode);
    if (!life.IsAlive())
        return;
    const int integratedInstance = kAwakeLoadedFromFile | kAwakeInstantiated;
    // The announcement is skipped only when both flags are set; an awake with just one of them
    // still sends it.
    if ((mode & integratedInstance) != integratedInstance)
        NotifyChanged();
}

void CanvasGroup::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // A NaN alpha from data counts as 0.
    m_Alpha = m_Alpha >= 0.0F ? std::min(m_Alpha, 1.0F) : 0.0F;
}

void CanvasGroup::JoinUpdateLists()
{
    NotifyChanged();
}

// CombineCanvasGroupAlpha skips disabled groups, so leaving changes the result for the elements
// below just as joining does.
void CanvasGroup::LeaveUpdateLists()
{
    NotifyChanged();
}

// The value is clamped before the message goes out, so handlers read the final alpha: 1.5 is seen
// as 1.
void CanvasGroup::SetAlpha(float alpha)
{
    m_Alpha = alpha;
    CheckConsistency();
    NotifyChanged();
}

// The message is sent even when the value stays the same, as in the other setters.
void CanvasGroup::SetInteractable(bool interactable)
{
    m_Interactable = interactable;
    NotifyChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool blocksRaycasts)
{
    m_BlocksRaycasts = blocksRaycasts;
    NotifyChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool ignoreParentGroups)
{
    m_IgnoreParentGroups = ignoreParentGroups;
    NotifyChanged();
}

void CanvasGroup::NotifyChanged()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    if (Transform* transform = gameObject->GetTransform())
    {
        MessageData data;
        transform->SendMessageToHierarchy(kOnCanvasGroupChanged, data);
    }
}

// A group of 0.5 below another of 0.5 gives 0.25; if the lower one ignores its parents, the result
// is 0.5 and the flag is set. When `from` equals `stop` nothing is visited and the result is 1.
float CombineCanvasGroupAlpha(Transform* from, const Transform* stop, bool* endedByGroup)
{
    if (endedByGroup != nullptr)
        *endedByGroup = false;
    float alpha = 1.0F;
    for (Transform* transform = from; transform != nullptr && transform != stop; transform = transform->GetParent())
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentAtIndex(i);
            // The exact class match is what makes the static cast below valid.
            if (component == nullptr || component->GetClassID() != CanvasGroup::kClassID)
                continue;
            const CanvasGroup& group = *static_cast<CanvasGroup*>(component);
            // A disabled group neither fades nor ends the walk, even if it ignores its parents.
            if (!group.GetEnabled())
                continue;
            alpha *= group.GetAlpha();
            if (group.GetIgnoreParentGroups())
            {
                if (endedByGroup != nullptr)
                    *endedByGroup = true;
                return alpha;
            }
        }
    }
    return alpha;
}
