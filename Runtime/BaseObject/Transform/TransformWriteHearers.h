#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/Transform/Transform.h"

class Object;

// The walk over the components of OnlyOwnerHearsTransformWrite, for a
// transform without children or anything pending whose game object has
// listeners and no answer kept for the current component lists.
bool OnlyOwnerHearsTransformWriteAmongComponents(GameObject& gameObject, const Object* self, const Object* owner,
                                                 const std::vector<ClassID>& switchedOffClasses,
                                                 uint64_t& keptListCount);

// Whether a component that writes its game object's Transform (a rigid
// body writing its simulated pose) may make the write without the change
// notice: the Transform has no children and nothing pending, and no
// component of the game object but `self` (any, when null) has an enabled
// handler for the notice. As the send would see them: a component whose
// class has no enabled handler is not called (nor resolved).
//
// The answer is kept in `keptListCount` (the component lists' change count
// it holds for) only when every component but `owner` has a class with no
// handler at all or one of `switchedOffClasses`, whose handlers the writer
// switches off around its writes: no handler switched on or off later can
// make it wrong, so it holds until a component list changes.
//
// Inline up to the walk: the physics passes ask it for every body they write.
inline bool OnlyOwnerHearsTransformWrite(GameObject& gameObject, const Transform& transform, const Object* self,
                                         const Object* owner, const std::vector<ClassID>& switchedOffClasses,
                                         uint64_t& keptListCount)
{
    // The notice of a transform with children or pending changes goes further.
    if (transform.GetChildrenCount() != 0 || transform.GetPendingMask() != 0)
        return false;
    if (!transform.HasChangeInterest() || keptListCount == GameObject::GetComponentListChangeCount())
        return true;
    return OnlyOwnerHearsTransformWriteAmongComponents(gameObject, self, owner, switchedOffClasses, keptListCount);
}
