#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Messages/MessageList.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

namespace
{
template<class T>
using RegistryVector = std::vector<T, LabelledAllocator<T, kMemNewDelete>>;

typedef std::basic_string<char, std::char_traits<char>, LabelledAllocator<char, kMemNewDelete>> RegistryString;

// What one class does with messages: handlers and their parameter types
// indexed by message id (null / 0 = none / any argument), and the forwarder
// used for messages without a handler of their own.
struct ClassHandlerTable
{
    RegistryVector<MessageHandler> handlers;
    RegistryVector<int32_t> parameterTypes;
    MessageHandler forwarder = nullptr;
    CanHandleMessageFunction canHandle = nullptr;

    bool HasHandler(int messageID) const
    {
        return messageID >= 0 && static_cast<size_t>(messageID) < handlers.size() && handlers[messageID] != nullptr;
    }
    void Cover(int messageID)
    {
        if (static_cast<size_t>(messageID) >= handlers.size())
        {
            handlers.resize(messageID + 1, nullptr);
            parameterTypes.resize(messageID + 1, 0);
        }
    }
};
typedef RegistryVector<ClassHandlerTable> ClassHandlerTables;

template<class T, class... Args>
T* NewOnNewDelete(Args&&... args)
{
    void* block = AllocateWithLabel(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemNewDelete, kAllocateOptionNone, "",
                                    __LINE__);
    if (block == nullptr)
        return nullptr;
    return new (block) T(std::forward<Args>(args)...);
}

template<class T>
void DeleteOnNewDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, kMemNewDelete);
}

MessageRegistry* s_Registry = nullptr;
// The tables being filled by the class init steps, until the registry copies them.
ClassHandlerTables* s_StartupTables = nullptr;
// The highest class id derived from Component; -2 until computed.
ClassID s_HighestComponentClassId = -2;
// Registrations after this are too late to take effect.
bool s_HandlerTablesBuilt = false;

constexpr ClassID kComponentClassId = 2;
} // namespace

struct MessageRegistry::Private
{
    // Name -> id, in byte-wise order of the names.
    std::map<RegistryString, int, std::less<>, LabelledAllocator<std::pair<const RegistryString, int>, kMemNewDelete>> ids;
    // Copies of the numbered records, indexed by id; their names point at the map's keys.
    RegistryVector<MessageIdentifier> records;
    ClassHandlerTables tables;
    RegistryVector<uint32_t> bits;
    RegistryVector<MessageHandler> enabledHandlers;

    const ClassHandlerTable* Table(ClassID classId) const
    {
        if (classId < 0 || static_cast<size_t>(classId) >= tables.size())
            return nullptr;
        return &tables[classId];
    }
};

// Empty: handles nothing until BuildMessageRegistry gives it its contents.
MessageRegistry::MessageRegistry() : m_Private(nullptr), m_Bits(nullptr), m_EnabledHandlers(nullptr), m_BitCount(0), m_ClassCount(0), m_MessageCount(0)
{
}

MessageRegistry::~MessageRegistry()
{
    DeleteOnNewDelete(m_Private);
}

const char* MessageRegistry::MessageName(int messageID) const
{
    if (messageID < 0 || messageID >= m_MessageCount)
        return nullptr;
    return m_Private->records[messageID].name;
}

int32_t MessageRegistry::MessageParameter(int messageID) const
{
    if (messageID < 0 || messageID >= m_MessageCount)
        return 0;
    return m_Private->records[messageID].parameter;
}

const MessageIdentifier& MessageRegistry::MessageRecord(int messageID) const
{
    if (messageID < 0 || messageID >= m_MessageCount)
    {
        // A record of no message for ids that do not exist; built once, never
        // appended to the global list (copies are not).
        static const MessageIdentifier* const none = [] {
            alignas(MessageIdentifier) static unsigned char storage[sizeof(MessageIdentifier)];
            MessageIdentifier* record = reinterpret_cast<MessageIdentifier*>(storage);
            record->name = "";
            record->scriptParameterClassName = nullptr;
            record->messageID = -1;
            record->parameter = 0;
            record->options = MessageIdentifier::kDontNumber;
            return record;
        }();
        return *none;
    }
    return m_Private->records[messageID];
}

int MessageRegistry::MessageIDFromName(const char* name) const
{
    if (name == nullptr || m_Private == nullptr)
        return -1;
    auto found = m_Private->ids.find(std::string_view(name));
    return found != m_Private->ids.end() ? found->second : -1;
}

MessageHandler MessageRegistry::GetMessageCallback(ClassID classId, int messageID) const
{
    const ClassHandlerTable* table = m_Private != nullptr ? m_Private->Table(classId) : nullptr;
    if (table == nullptr)
        return nullptr;
    if (table->HasHandler(messageID))
        return table->handlers[messageID];
    return table->forwarder;
}

void MessageRegistry::SetHandlerEnabled(ClassID classId, int messageID, bool on)
{
    if (m_Private == nullptr || static_cast<uint32_t>(classId) >= static_cast<uint32_t>(m_ClassCount) ||
        static_cast<uint32_t>(messageID) >= static_cast<uint32_t>(m_MessageCount))
        return;
    // A set bit is a promise that a call can be made, as the build of the
    // bit set decides it.
    const bool forwarded = GetForwarder(classId) != nullptr &&
                           (MessageRecord(messageID).options & MessageIdentifier::kSendToScripts) != 0;
    if (on && !HasOwnHandler(classId, messageID) && !forwarded)
        return;
    const size_t bit = static_cast<size_t>(classId) + static_cast<size_t>(messageID) * static_cast<size_t>(m_ClassCount);
    if (on)
        m_Private->bits[bit >> 5] |= 1u << (bit & 31);
    else
        m_Private->bits[bit >> 5] &= ~(1u << (bit & 31));
    m_Private->enabledHandlers[bit] = on ? GetMessageCallback(classId, messageID) : nullptr;
}

bool MessageRegistry::HasOwnHandler(ClassID classId, int messageID) const
{
    const ClassHandlerTable* table = m_Private != nullptr ? m_Private->Table(classId) : nullptr;
    return table != nullptr && table->HasHandler(messageID);
}

MessageHandler MessageRegistry::GetForwarder(ClassID classId) const
{
    const ClassHandlerTable* table = m_Private != nullptr ? m_Private->Table(classId) : nullptr;
    return table != nullptr ? table->forwarder : nullptr;
}

CanHandleMessageFunction MessageRegistry::GetCanHandle(ClassID classId) const
{
    const ClassHandlerTable* table = m_Private != nullptr ? m_Private->Table(classId) : nullptr;
    return table != nullptr ? table->canHandle : nullptr;
}

namespace
{
bool SameScriptParameterClass(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

void NumberMessages(MessageRegistry::Private& registry)
{
    // First record of each name, in byte-wise order of the names.
    std::map<std::string_view, MessageIdentifier*> byName;
    ForEachMessageRecord([&](MessageIdentifier& record) {
        if ((record.options & MessageIdentifier::kDontNumber) != 0)
            return;
        ORVEL_GUARD(record.name != nullptr, "A message without a name cannot be numbered.");
        auto inserted = byName.emplace(record.name, &record);
        if (inserted.second)
            return;
        const MessageIdentifier& first = *inserted.first->second;
        const std::string definitions = std::string("There are conflicting definitions of the message: ") + record.name +
                                        ". The parameter of one message has to be the same across all definitions of that message.";
        if (first.parameter != record.parameter)
            ErrorString(definitions);
        if (!SameScriptParameterClass(first.scriptParameterClassName, record.scriptParameterClassName))
            ErrorString(definitions);
        if (first.options != record.options)
            ErrorString(std::string("There are conflicting options of the message: ") + record.name);
    });

    registry.records.reserve(byName.size());
    int nextID = 0;
    for (const auto& [name, record] : byName)
    {
        auto key = registry.ids.emplace(RegistryString(name.data(), name.size()), nextID).first;
        MessageIdentifier copy(*record);
        copy.name = key->first.c_str();
        copy.messageID = nextID;
        registry.records.push_back(copy);
        ++nextID;
    }

    ForEachMessageRecord([&](MessageIdentifier& record) {
        if ((record.options & MessageIdentifier::kDontNumber) != 0 || record.name == nullptr)
            return;
        auto found = registry.ids.find(std::string_view(record.name));
        if (found != registry.ids.end())
            record.messageID = found->second;
    });
}

// The per-class table, grown to cover every component class; null (with a
// logged error) when nothing may be registered for the class.
ClassHandlerTable* StartupTableFor(ClassID classId, const char* what)
{
    ORVEL_GUARD(s_StartupTables != nullptr,
                FormatString("%s for the class with classID: %d before the message registry was built.", what, classId),
                nullptr);
    ORVEL_GUARD(
        !s_HandlerTablesBuilt,
        FormatString("%s for the class with classID: %d after the message handler tables were built.", what, classId),
        nullptr);
    ORVEL_GUARD(classId >= 0 && classId < kClassIdCount,
                FormatString("%s for the class with classID: %d, which is not a valid class id.", what, classId),
                nullptr);
    if (s_HighestComponentClassId == -2)
    {
        std::vector<ClassID> components;
        CollectDerivedClassIds(kComponentClassId, components, false);
        s_HighestComponentClassId = components.empty() ? -1 : components.back();
    }
    const size_t needed = static_cast<size_t>(std::max(classId, s_HighestComponentClassId)) + 1;
    if (s_StartupTables->size() < needed)
        s_StartupTables->resize(needed);
    return &(*s_StartupTables)[classId];
}

void MergeAncestor(ClassHandlerTable& table, const ClassHandlerTable& ancestor)
{
    for (size_t id = 0; id < ancestor.handlers.size(); ++id)
    {
        if (ancestor.handlers[id] == nullptr || table.HasHandler(static_cast<int>(id)))
            continue;
        table.Cover(static_cast<int>(id));
        table.handlers[id] = ancestor.handlers[id];
        table.parameterTypes[id] = ancestor.parameterTypes[id];
    }
    if (table.forwarder == nullptr && ancestor.forwarder != nullptr)
    {
        table.forwarder = ancestor.forwarder;
        table.canHandle = ancestor.canHandle;
    }
}
} // namespace

void BuildMessageRegistry()
{
    ORVEL_GUARD(s_Registry == nullptr, "The message registry is already built.");
    s_Registry = NewOnNewDelete<MessageRegistry>();
    if (s_Registry != nullptr)
        s_Registry->m_Private = NewOnNewDelete<MessageRegistry::Private>();
    s_StartupTables = NewOnNewDelete<ClassHandlerTables>();
    s_HighestComponentClassId = -2;
    s_HandlerTablesBuilt = false;
    if (s_Registry == nullptr || s_Registry->m_Private == nullptr || s_StartupTables == nullptr)
    {
        ErrorString("The message registry could not be built.");
        DestroyMessageRegistry();
        return;
    }
    NumberMessages(*s_Registry->m_Private);
    s_Registry->m_MessageCount = static_cast<int>(s_Registry->m_Private->records.size());
}

void RegisterMessageHandler(ClassID classId, const MessageIdentifier& message, MessageHandler handler, int32_t parameterType)
{
    const int messageID = message.messageID;
    ORVEL_GUARD(!(s_Registry == nullptr || messageID < 0 || messageID >= s_Registry->MessageCount()),
                FormatString("The message %s has no id and cannot be registered.", message.name != nullptr ? message.name : ""));
    ORVEL_GUARD(handler != nullptr,
                FormatString("A null handler for the message %s cannot be registered.", message.name));
    ClassHandlerTable* table = StartupTableFor(classId, "A message handler is registered");
    if (table == nullptr)
        return;
    table->Cover(messageID);
    table->handlers[messageID] = handler;
    table->parameterTypes[messageID] = parameterType;
}

void RegisterScriptMessageForwarder(ClassID classId, MessageHandler forwarder, CanHandleMessageFunction canHandle)
{
    ClassHandlerTable* table = StartupTableFor(classId, "A message forwarder is registered");
    if (table == nullptr)
        return;
    table->forwarder = forwarder;
    table->canHandle = canHandle;
}

void BuildMessageHandlerTables()
{
    if (s_Registry == nullptr || s_StartupTables == nullptr || s_HandlerTablesBuilt)
    {
        ORVEL_GUARD(!s_HandlerTablesBuilt, "The message handler tables are already built.");
        ErrorString("The message handler tables cannot be built before the message registry.");
        return;
    }
    ClassHandlerTables& tables = *s_StartupTables;

    std::vector<ClassID> classes;
    CollectDerivedClassIds(Object::kClassID, classes, false);
    tables.resize(classes.empty() ? 0 : static_cast<size_t>(classes.back()) + 1);

    for (ClassID classId : classes)
    {
        // The nearest ancestor's handler wins; the step count bounds a
        // damaged base chain.
        ClassID ancestor = GetBaseClassId(classId);
        for (int steps = 0; ancestor > 0 && ancestor != classId && steps < kClassIdCount; ++steps)
        {
            if (static_cast<size_t>(ancestor) < tables.size())
                MergeAncestor(tables[classId], tables[ancestor]);
            ancestor = GetBaseClassId(ancestor);
        }
    }

    MessageRegistry& registry = *s_Registry;
    MessageRegistry::Private& data = *registry.m_Private;
    data.tables = tables;
    const int classCount = static_cast<int>(data.tables.size());
    const int messageCount = static_cast<int>(data.records.size());
    const size_t bitCount = static_cast<size_t>(classCount) * static_cast<size_t>(messageCount);
    data.bits.assign((bitCount + 31) / 32, 0u);
    data.enabledHandlers.assign(bitCount, nullptr);

    for (int j = 0; j < classCount; ++j)
    {
        ClassHandlerTable& table = data.tables[j];
        for (int k = 0; k < messageCount; ++k)
        {
            const MessageIdentifier& message = data.records[k];
            if (table.HasHandler(k))
            {
                const int32_t handlerType = table.parameterTypes[k];
                if (handlerType != 0 && handlerType != message.parameter)
                {
                    ErrorString(FormatString(
                        "The message: %s in the class with classID: %d uses a parameter type that is different from the message's parameter type: %d != %d.",
                        message.name, j, handlerType, message.parameter));
                    // Never called, not even through a forwarder.
                    table.handlers[k] = nullptr;
                    table.parameterTypes[k] = 0;
                    continue;
                }
            }
            else if (table.forwarder == nullptr || (message.options & MessageIdentifier::kSendToScripts) == 0)
            {
                continue;
            }
            const size_t bit = static_cast<size_t>(j) + static_cast<size_t>(k) * static_cast<size_t>(classCount);
            data.bits[bit >> 5] |= 1u << (bit & 31);
            data.enabledHandlers[bit] = table.HasHandler(k) ? table.handlers[k] : table.forwarder;
        }
    }

    registry.m_Bits = data.bits.data();
    registry.m_EnabledHandlers = data.enabledHandlers.data();
    registry.m_BitCount = static_cast<uint32_t>(bitCount);
    registry.m_ClassCount = classCount;
    registry.m_MessageCount = messageCount;

    tables.clear();
    tables.shrink_to_fit();
    s_HandlerTablesBuilt = true;
}

void DestroyMessageRegistry()
{
    DeleteOnNewDelete(s_Registry);
    s_Registry = nullptr;
    DeleteOnNewDelete(s_StartupTables);
    s_StartupTables = nullptr;
    s_HighestComponentClassId = -2;
    s_HandlerTablesBuilt = false;
}

MessageRegistry& GetMessageRegistry()
{
    if (s_Registry != nullptr)
        return *s_Registry;
    // Handles nothing: senders before start-up or after shutdown do nothing.
    static MessageRegistry empty;
    return empty;
}

bool HasMessageRegistry()
{
    return s_Registry != nullptr;
}

void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data)
{
    const MessageRegistry& registry = GetMessageRegistry();
    const int messageID = message.messageID;
    ORVEL_GUARD(messageID >= 0,
                FormatString("The message %s has no id and cannot be sent.", message.name != nullptr ? message.name : ""));
    const ClassID classId = object.GetClassID();
    if (const MessageHandler handler = registry.GetEnabledHandler(classId, messageID))
        handler(&object, messageID, data);
}
