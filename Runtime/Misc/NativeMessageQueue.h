#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A counted text owned by its record; a null text (no bytes) reads as "".
class MessageString
{
public:
    // The longest text a record holds: a script string counts its bytes in
    // an int32. A longer text is refused with a logged error and gives no
    // text; the refusal comes before any byte is read.
    static constexpr uint32_t kMaxLength = INT32_MAX;

    MessageString() = default;
    // Null gives no text.
    explicit MessageString(const char* text);
    MessageString(const char* bytes, uint32_t length);
    MessageString(const MessageString& other);
    MessageString& operator=(const MessageString& other);
    MessageString(MessageString&& other) noexcept = default;
    MessageString& operator=(MessageString&& other) noexcept = default;

    const char* c_str() const { return m_Bytes != nullptr ? m_Bytes.get() : ""; }
    uint32_t size() const { return m_Length; }
    bool IsNull() const { return m_Bytes == nullptr; }

private:
    std::unique_ptr<char[]> m_Bytes;
    uint32_t m_Length = 0;
};

// The payload of a message: a tagged value. Copies are deep.
struct NativeMessageValue
{
    enum Kind : int32_t
    {
        kNone = 0,
        kInteger = 2,
        kFloat = 3,
        kText = 4,
        kList = 5,
    };

    int32_t kind = kNone;
    int32_t intValue = 0;
    float floatValue = 0;
    MessageString stringValue;
    std::vector<NativeMessageValue> listValue;
};

// The names are whole counted texts: one that holds a NUL names no object or
// method (the message is not delivered, as for a name nothing has).
struct NativeMessage
{
    MessageString objectName;
    MessageString methodName;
    NativeMessageValue value;
};

// Messages from native code to scripts: posted from any thread, delivered on
// the main thread once per frame in posting order to every script of the
// named game object.
class NativeMessageQueue
{
public:
    // One pass delivers at most this many messages; the rest wait for the
    // next frame, so a handler that keeps posting to itself cannot hang it.
    enum { kMaxMessagesPerPass = 10000 };

    // The queue, created on first use and kept until the process ends.
    static NativeMessageQueue& Get();

    // Appends copies of the messages under the lock.
    void Enqueue(const NativeMessage* messages, int count);
    // Main thread, once per frame: delivers the queued messages (and the ones
    // a handler posts meanwhile) up to the pass bound, then removes them. A
    // call from inside a delivery is refused with a logged error: the pass
    // under way delivers what is queued.
    void Dispatch();

    size_t GetPendingCount() const;

private:
    NativeMessageQueue() = default;
    void Deliver(const NativeMessage& message);

    mutable std::recursive_mutex m_Mutex;
    std::vector<NativeMessage> m_Messages;
    // Set while a pass delivers (under m_Mutex, so only the delivering thread
    // can see it set).
    bool m_Dispatching = false;
};

// Posts one text message; null names and payload give no text. A text longer
// than MessageString::kMaxLength is refused with its error and nothing is
// posted. Any thread.
void EngineSendMessage(const char* objectName, const char* methodName, const char* payload);
