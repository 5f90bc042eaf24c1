#include <cstdint>
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/LiveObjectPages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
bool CanBeSent(const MessageIdentifier& message)
{
    if (message.messageID >= 0)
        return true;
    ErrorString(FormatString("The message %s has no id and cannot be sent.", message.name != nullptr ? message.name : ""));
    return false;
}

// Where to go on after `component` was called
// at `index` and its handler may have changed the list: after the component
// wherever it now is; when it left the list, at the entry that took its
// place. A component the handler destroyed is not looked for by address: a
// component made since may have taken that address.
size_t NextIndexAfterCall(const GameObject::ComponentList& components, size_t index, const Component* component,
                          bool destroyed)
{
    const uintptr_t word = reinterpret_cast<uintptr_t>(component);
    const bool atIndex = index < components.Size() && components[index].component.GetRawWord() == word;
    if (destroyed)
        // Still listed at its place only when it was deleted without being
        // removed: it is passed over, never called again.
        return atIndex ? index + 1 : index;
    if (atIndex)
        return index + 1;
    for (size_t i = 0; i < components.Size(); ++i)
        if (components[i].component.GetRawWord() == word)
            return i + 1;
    return index;
}
} // namespace

bool GameObject::SendMessageToComponents(const MessageIdentifier& message, const MessageData& data)
{
    if (!CanBeSent(message))
        return true;
    const int messageID = message.messageID;
    const MessageRegistry& registry = GetMessageRegistry();
    // No class handles a message the registry has not numbered (none before start-up).
    if (messageID >= registry.MessageCount())
        return true;
    // Objects outside the id table (none in a running scene) cannot be
    // asked after; they are taken to live through the calls.
    const InstanceID selfId = GetInstanceID();
    const bool selfTracked = LiveObjectPages::Find(selfId) == this;
    MessageData argument(data);
    // The list is re-read after every call: handlers may add or remove components.
    size_t index = 0;
    while (index < m_Component.Size())
    {
        const ClassID classId = m_Component[index].classId;
        // One load from the class-by-message handler table answers both
        // whether the class takes the message and what to call.
        const MessageHandler handler = registry.GetEnabledHandler(classId, messageID);
        if (handler == nullptr)
        {
            ++index;
            continue;
        }
        Component* component = m_Component[index].component.Resolve();
        if (component == nullptr)
        {
            ++index;
            continue;
        }
        // Read data may name another class than the object's: the handler
        // follows the object, so the entry takes its class and is looked at again.
        if (component->GetClassID() != classId)
        {
            m_Component[index].classId = component->GetClassID();
            NoteComponentListChange();
            continue;
        }
        const InstanceID componentId = component->GetInstanceID();
        const bool componentTracked = LiveObjectPages::Find(componentId) == component;
        const uint64_t withdrawals = LiveObjectPages::WithdrawalCount();
        handler(component, messageID, argument);
        // Nothing left the id table: this game object and the component live.
        if (LiveObjectPages::WithdrawalCount() == withdrawals)
        {
            index = NextIndexAfterCall(m_Component, index, component, false);
            continue;
        }
        // A handler may destroy this game object (and with it the list):
        // nothing of it is touched again.
        if (selfTracked && FindLiveObject(selfId) != this)
            return false;
        const bool destroyed = componentTracked && FindLiveObject(componentId) != component;
        index = NextIndexAfterCall(m_Component, index, component, destroyed);
    }
    return true;
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    const int messageID = message.messageID;
    if (messageID < 0)
        return false;
    const MessageRegistry& registry = GetMessageRegistry();
    // The numbered record decides when definitions of the name disagree.
    const bool forScripts = (registry.MessageRecord(messageID).options & MessageIdentifier::kSendToScripts) != 0;
    for (size_t i = 0; i < m_Component.Size(); ++i)
    {
        const ClassID classId = m_Component[i].classId;
        if (!registry.HasMessageCallback(classId, messageID))
            continue;
        if (registry.HasOwnHandler(classId, messageID))
            return true;
        if (!forScripts || registry.GetForwarder(classId) == nullptr)
            continue;
        Component* component = m_Component[i].component.Resolve();
        if (component == nullptr)
            continue;
        // Read data may name another class than the object's (before the
        // load's check mends the entry): the question follows the object.
        const ClassID objectClassId = component->GetClassID();
        if (objectClassId != classId)
        {
            if (registry.HasOwnHandler(objectClassId, messageID))
                return true;
            if (!registry.HasMessageCallback(objectClassId, messageID) || registry.GetForwarder(objectClassId) == nullptr)
                continue;
        }
        // A forwarder without a can-handle question is taken to deliver
        // everything it is given.
        CanHandleMessageFunction canHandle = registry.GetCanHandle(objectClassId);
        MessageData empty;
        if (canHandle == nullptr || canHandle(component, messageID, empty))
            return true;
    }
    return false;
}

void Component::SendMessageToGameObject(const MessageIdentifier& message, const MessageData& data)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    gameObject->SendMessageToComponents(message, data);
}
