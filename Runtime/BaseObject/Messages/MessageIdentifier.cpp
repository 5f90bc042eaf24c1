#include "Runtime/BaseObject/Messages/MessageIdentifier.h"
#include <cstring>
#include "Runtime/BaseObject/Messages/MessageList.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/Core/Memory.h"

namespace
{
using message_list_detail::Node;

// Constant-initialised: valid before any static constructor runs.
struct MessageList
{
    Node* first;
    Node* last;
};
MessageList s_Messages = {nullptr, nullptr};
} // namespace

Node* message_list_detail::FirstNode()
{
    return s_Messages.first;
}

MessageIdentifier::MessageIdentifier(const char* name, int32_t options, int32_t parameter,
                                     const char* scriptParameterClassName)
    : name(name), scriptParameterClassName(scriptParameterClassName), messageID(-1), parameter(parameter), options(options)
{
    AddMessageRecord(*this);
}

void AddMessageRecord(MessageIdentifier& record)
{
    Node* node = static_cast<Node*>(ORVEL_MALLOC(kMemPermanent, sizeof(Node)));
    // Nothing can be logged this early; a record that found no room is
    // simply never numbered.
    if (node == nullptr)
        return;
    node->record = &record;
    node->next = nullptr;
    if (s_Messages.last != nullptr)
        s_Messages.last->next = node;
    else
        s_Messages.first = node;
    s_Messages.last = node;
}

bool RemoveMessageRecord(MessageIdentifier& record)
{
    Node* previous = nullptr;
    for (Node* node = s_Messages.first; node != nullptr; previous = node, node = node->next)
    {
        if (node->record != &record)
            continue;
        (previous != nullptr ? previous->next : s_Messages.first) = node->next;
        if (s_Messages.last == node)
            s_Messages.last = previous;
        ORVEL_FREE(kMemPermanent, node);
        return true;
    }
    return false;
}

void DestroyMessageList()
{
    Node* node = s_Messages.first;
    s_Messages.first = nullptr;
    s_Messages.last = nullptr;
    while (node != nullptr)
    {
        Node* next = node->next;
        ORVEL_FREE(kMemPermanent, node);
        node = next;
    }
}

MessageData MessageData::FromInt(int32_t value)
{
    return MessageData(MessageIdentifier::kIntParameter, static_cast<intptr_t>(value));
}

MessageData MessageData::FromBool(bool value)
{
    return MessageData(MessageIdentifier::kBoolParameter, static_cast<intptr_t>(value ? 1 : 0));
}

MessageData MessageData::FromFloat(float value)
{
    // The float's bits are kept in place in the data word.
    MessageData result(MessageIdentifier::kFloatParameter, 0);
    std::memcpy(&result.data, &value, sizeof(value));
    return result;
}

MessageData MessageData::FromObject(Object* object, ClassID classId)
{
    return MessageData(classId, reinterpret_cast<intptr_t>(object));
}

int32_t MessageData::GetInt() const
{
    return static_cast<int32_t>(data);
}

bool MessageData::GetBool() const
{
    return static_cast<int32_t>(data) != 0;
}

float MessageData::GetFloat() const
{
    float value;
    std::memcpy(&value, &data, sizeof(value));
    return value;
}
