#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"

class GameObject;
class Object;
class Transform;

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
bool OnlyOwnerHearsTransformWrite(GameObject& gameObject, const Transform& transform, const Object* self,
                                  const Object* owner, const std::vector<ClassID>& switchedOffClasses,
                                  uint64_t& keptListCount);
