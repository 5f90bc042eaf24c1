#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Messages/MessageIdentifier.h"

class Object;

// The registry built at engine start: message numbering, the per-class
// handler tables and the class-by-message bit set. Main thread only; read
// only once the engine runs.
class MessageRegistry;

// Creates the registry and numbers the messages (after class registration,
// before the class init steps).
void BuildMessageRegistry();
// Merges inherited handlers and builds the bit set (after the post-init steps).
void BuildMessageHandlerTables();
// Frees the registry and the start-up handler tables (GameObject's class cleanup).
void DestroyMessageRegistry();
// Frees the global list of message records (shutdown).
void DestroyMessageList();
// Without a registry, an empty one that handles nothing.
MessageRegistry& GetMessageRegistry();
// False before BuildMessageRegistry and after DestroyMessageRegistry.
bool HasMessageRegistry();

// Class init steps register here.
void RegisterMessageHandler(ClassID classId, const MessageIdentifier& message, MessageHandler handler,
                            int32_t parameterType);
void RegisterScriptMessageForwarder(ClassID classId, MessageHandler forwarder, CanHandleMessageFunction canHandle);

class MessageRegistry
{
public:
    MessageRegistry();
    ~MessageRegistry();
    MessageRegistry(const MessageRegistry&) = delete;
    MessageRegistry& operator=(const MessageRegistry&) = delete;

    // Numbered messages (ids 0 to MessageCount() - 1).
    int MessageCount() const { return m_MessageCount; }
    // Null, and a default record, for an id out of range.
    const char* MessageName(int messageID) const;
    int32_t MessageParameter(int messageID) const;
    const MessageIdentifier& MessageRecord(int messageID) const;
    // -1 when no numbered message has the name.
    int MessageIDFromName(const char* name) const;
    // Class tables covered by the bit set (0 until the handler tables are built).
    int ClassCount() const { return m_ClassCount; }

    // One bit test: whether the class handles the message (false out of range).
    bool HasMessageCallback(ClassID classId, int messageID) const
    {
        if (static_cast<uint32_t>(classId) >= static_cast<uint32_t>(m_ClassCount) ||
            static_cast<uint32_t>(messageID) >= static_cast<uint32_t>(m_MessageCount))
            return false;
        return IsBitSet(static_cast<uint32_t>(classId) + static_cast<uint32_t>(messageID) * static_cast<uint32_t>(m_ClassCount));
    }
    // What a send calls for the class and message: the handler, else the
    // forwarder, while the bit is set; null when the bit is clear or out of
    // range. One load, beside the bit set, so a send needs no table walk.
    MessageHandler GetEnabledHandler(ClassID classId, int messageID) const
    {
        if (static_cast<uint32_t>(classId) >= static_cast<uint32_t>(m_ClassCount) ||
            static_cast<uint32_t>(messageID) >= static_cast<uint32_t>(m_MessageCount))
            return nullptr;
        return m_EnabledHandlers[static_cast<uint32_t>(classId) +
                                 static_cast<uint32_t>(messageID) * static_cast<uint32_t>(m_ClassCount)];
    }
    // The raw bit set: bit (class id + message id x ClassCount()).
    bool IsBitSet(uint32_t bit) const
    {
        return bit < m_BitCount && ((m_Bits[bit >> 5] >> (bit & 31)) & 1u) != 0;
    }
    // Sets or clears the bit of (class, message). A module switches a
    // class's handler off for a stretch of work that must not reach it. Only
    // a class that has a handler or forwarder for the message can be switched
    // on; other requests, and ids out of range, change nothing.
    void SetHandlerEnabled(ClassID classId, int messageID, bool on);
    // The handler of the class for the message, else its forwarder (null when neither).
    MessageHandler GetMessageCallback(ClassID classId, int messageID) const;
    // Whether the class registered (or inherited) a handler of its own for the message.
    bool HasOwnHandler(ClassID classId, int messageID) const;
    MessageHandler GetForwarder(ClassID classId) const;
    CanHandleMessageFunction GetCanHandle(ClassID classId) const;

    struct Private;
    Private* m_Private;

private:
    friend void BuildMessageRegistry();
    friend void BuildMessageHandlerTables();

    // Kept beside the private part so that the bit test needs no call.
    const uint32_t* m_Bits;
    // Per bit, what GetEnabledHandler returns; kept in step with the bits.
    const MessageHandler* m_EnabledHandlers;
    uint32_t m_BitCount;
    int m_ClassCount;
    int m_MessageCount;
};

// Calls the handler when the bit of (the object's class, message) is set;
// otherwise nothing.
void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data);
