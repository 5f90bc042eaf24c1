#pragma once
#include "Runtime/BaseObject/GameObjects.h"

class Transform;

// Groups the canvas elements of a subtree: its alpha fades every element
// below it, and its two switches tell the script side whether those elements
// may be interacted with and whether they block ray casts. Every change that
// can affect the elements below is announced with "OnCanvasGroupChanged".
class CanvasGroup : public Behaviour
{
    ORVEL_OBJECT_CLASS(CanvasGroup, Behaviour, 225)
    ORVEL_OBJECT_TRANSFERS()
public:
    CanvasGroup(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    // Keeps the alpha within 0 .. 1.
    void CheckConsistency() override;
    // Enabling and disabling announce the change to the subtree.
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    float GetAlpha() const { return m_Alpha; }
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetAlpha(float alpha);
    void SetInteractable(bool interactable);
    void SetBlocksRaycasts(bool blocksRaycasts);
    void SetIgnoreParentGroups(bool ignoreParentGroups);

    // "OnCanvasGroupChanged" to the game object and every descendant, when
    // the game object is active in the hierarchy.
    void NotifyChanged();

private:
    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};

// The product of the alphas of the enabled groups met walking from `from`
// up its fathers to, not including, `stop` (none: to the root). A group that
// ignores its parent groups contributes its alpha and ends the walk; then
// `endedByGroup` is set, and the alpha from above `stop` is not to be applied
// either. A subtree without groups gives 1.
float CombineCanvasGroupAlpha(Transform* from, const Transform* stop, bool* endedByGroup = nullptr);
