#pragma once
#include <cstdint>
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/LazyRef.h"

class GameObject;
struct MessageIdentifier;
struct MessageData;

// Anything attached to a game object; every component class derives from it.
class Component : public EditorExtension
{
    ORVEL_OBJECT_CLASS(Component, EditorExtension, 2)
    ORVEL_OBJECT_TRANSFERS()
public:
    Component(MemoryLabel label, ObjectCreationMode mode);
    ~Component() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Resolves m_GameObject.
    void AwakeAfterLoad(AwakeMode mode) override;
    // Attaches the component to its game object when that game object's
    // list does not hold it.
    void CheckConsistency() override;
    // The game object's name; the registered class name when detached.
    const char* GetName() const override;
    // Renames the game object; nothing when detached.
    void SetName(const char* name) override;

    // The operations every component class may override, after Object's.
    virtual uint32_t GetMessageInterestMask() { return 0; }
    virtual void OnMessageInterestChanged(uint32_t newMask) {}
    // True when this component, told of a plain move of its transform (see
    // Transform::IsPlainMove), has already brought the components below it
    // of the classes that leave such moves to it up to date; the change walk
    // then passes them by. Asked only of classes registered as taking over
    // (Transform::RegisterPlainMoveClass).
    virtual bool TakesOverPlainMovesBelow() const { return false; }
    // Called right before the component is destroyed.
    virtual void WillDestroy() {}
    // Called when the component stops being active; mode 2 right before destruction.
    virtual void Deactivate(DeactivateMode mode) {}

    // m_GameObject as a reference, left out with kSkipHierarchyLinks.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Null when detached; resolves a lazy link in place.
    GameObject* GetGameObjectPtr() const { return m_GameObject.Resolve(); }
    GameObject& GetGameObject() const { return *m_GameObject.Resolve(); }
    InstanceID GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    void SetGameObjectInternal(GameObject* gameObject);
    LazyRef<GameObject>& GetGameObjectLink() { return m_GameObject; }
    const LazyRef<GameObject>& GetGameObjectLink() const { return m_GameObject; }

    // Whether the component's game object exists and is active in the hierarchy.
    bool IsActive() const;

    // Sends the message to every component of the component's game object;
    // nothing when detached.
    void SendMessageToGameObject(const MessageIdentifier& message, const MessageData& data);

private:
    LazyRef<GameObject> m_GameObject;
};

// The inline accessors above resolve the link, which needs the complete class.
#include "Runtime/BaseObject/GameObject.h"
