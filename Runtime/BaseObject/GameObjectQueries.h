#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Behaviour;
class Component;
class GameObject;
struct MessageData;
struct MessageIdentifier;

// Small lookups over the scene: game objects by tag, the main camera,
// components up the parents or down the children, and a message to every
// active game object. Main thread only.

// Delivers the message to every game object active in the hierarchy, in
// ascending instance-id order. Game objects created while it runs receive
// nothing; ones destroyed or deactivated by an earlier handler are skipped.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, const MessageData& data);

// Only the list of active tagged game objects is searched, in its order, so
// tag 0 ("Untagged") and inactive game objects are never found.
GameObject* FindGameObjectWithTag(uint32_t tag);
void FindGameObjectsWithTag(uint32_t tag, std::vector<GameObject*>& out);

// The camera (class 20) of the first active game object tagged "MainCamera"
// that has an enabled one; null when none.
Behaviour* FindMainCamera();

// The game object's own component of exactly the class, else the nearest
// father's.
Component* FindComponentInParents(GameObject& gameObject, ClassID classId);
// Components whose class is the id or derives from it: the game object's,
// then each child's depth first. Inactive game objects are skipped unless
// `includeInactive`.
void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, ClassID classId,
                                 std::vector<Component*>& out);
// Components of exactly the class through the whole branch, activity aside.
void CollectComponentsOfClassInHierarchy(GameObject& gameObject, ClassID classId, std::vector<Component*>& out);
