#include "Runtime/Misc/NativeMessageQueue.h"
#include <cstring>
#include <new>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/ComponentSearch.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// The count is widened before the terminator is added: a length near the
// top of uint32 must not wrap to a tiny block.
std::unique_ptr<char[]> CopyBytes(const char* bytes, size_t length)
{
    std::unique_ptr<char[]> copy(new char[length + 1]);
    if (length > 0)
        std::memcpy(copy.get(), bytes, length);
    copy[length] = '\0';
    return copy;
}

ScriptClass CorlibClass(const char* name)
{
    return FindScriptClassInImage(ScriptRuntimeCorlib(), "System", name);
}

// A boxed value of the corlib class; null when the class is missing.
template<class T>
ScriptingObjectPtr NewBoxed(const char* className, T value)
{
    ScriptClass klass = CorlibClass(className);
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr object = NewScriptObject(klass);
    if (object != nullptr)
        std::memcpy(reinterpret_cast<char*>(object) + kScriptObjectHeaderSize, &value, sizeof(value));
    return object;
}

ScriptingObjectPtr ToScriptArgument(const NativeMessageValue& value)
{
    switch (value.kind)
    {
        case NativeMessageValue::kInteger: return NewBoxed("Int32", value.intValue);
        case NativeMessageValue::kFloat: return NewBoxed("Single", value.floatValue);
        case NativeMessageValue::kText:
            // At most MessageString::kMaxLength bytes: the count fits.
            return reinterpret_cast<ScriptingObjectPtr>(
                NewScriptStringWithLength(value.stringValue.c_str(), static_cast<int32_t>(value.stringValue.size())));
        case NativeMessageValue::kList:
        {
            ScriptClass objectClass = CorlibClass("Object");
            if (objectClass == nullptr)
                return nullptr;
            const int32_t count = static_cast<int32_t>(value.listValue.size());
            ScriptingArrayPtr array = NewScriptArray(objectClass, count);
            if (array == nullptr)
                return nullptr;
            // Each element becomes a script value of its own kind.
            for (int32_t i = 0; i < count; ++i)
                SetScriptArrayRef(array, i, ToScriptArgument(value.listValue[static_cast<size_t>(i)]));
            return reinterpret_cast<ScriptingObjectPtr>(array);
        }
        default: return nullptr;
    }
}

// A counted name may hold a NUL; cut there it would name another object or
// method than the sender's, so such a name names nothing.
bool HoldsNul(const MessageString& text)
{
    return std::memchr(text.c_str(), '\0', text.size()) != nullptr;
}

// The name as a console line shows it, each NUL written as \0.
std::string Shown(const MessageString& text)
{
    std::string shown;
    for (uint32_t i = 0; i < text.size(); ++i)
    {
        if (text.c_str()[i] == '\0')
            shown += "\\0";
        else
            shown += text.c_str()[i];
    }
    return shown;
}

// Whether a text of `length` bytes fits a record; one that does not is
// logged here, once, and the record is left without text.
bool FitsAMessageString(size_t length)
{
    if (length <= MessageString::kMaxLength)
        return true;
    ErrorString("SendMessage: a text of " + std::to_string(length) + " bytes is longer than the " +
                std::to_string(MessageString::kMaxLength) + " a message can carry; it is refused");
    return false;
}
} // namespace

MessageString::MessageString(const char* text)
{
    if (text == nullptr)
        return;
    const size_t length = std::strlen(text);
    if (!FitsAMessageString(length))
        return;
    m_Length = static_cast<uint32_t>(length);
    m_Bytes = CopyBytes(text, length);
}

MessageString::MessageString(const char* bytes, uint32_t length)
{
    if (bytes == nullptr || !FitsAMessageString(length))
        return;
    m_Length = length;
    m_Bytes = CopyBytes(bytes, length);
}

MessageString::MessageString(const MessageString& other) : m_Length(other.m_Length)
{
    if (other.m_Bytes != nullptr)
        m_Bytes = CopyBytes(other.m_Bytes.get(), other.m_Length);
}

MessageString& MessageString::operator=(const MessageString& other)
{
    if (this != &other)
    {
        MessageString copy(other);
        *this = std::move(copy);
    }
    return *this;
}

NativeMessageQueue& NativeMessageQueue::Get()
{
    // Never destroyed: native threads may still post while the process ends.
    static NativeMessageQueue* s_Queue = new NativeMessageQueue();
    return *s_Queue;
}

void NativeMessageQueue::Enqueue(const NativeMessage* messages, int count)
{
    if (messages == nullptr || count <= 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Messages.insert(m_Messages.end(), messages, messages + count);
}

size_t NativeMessageQueue::GetPendingCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Messages.size();
}

void NativeMessageQueue::Deliver(const NativeMessage& message)
{
    Transform* transform = HoldsNul(message.objectName) ? nullptr : FindTransformFromRoot(message.objectName.c_str());
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
    {
        ConsolePrint("SendMessage: object %s not found!\n", Shown(message.objectName).c_str());
        return;
    }
    const bool delivered = !HoldsNul(message.methodName) &&
                           SendScriptMessage(*gameObject, message.methodName.c_str(), ToScriptArgument(message.value));
    if (!delivered)
    {
        ConsolePrint("SendMessage: object %s does not have receiver for function %s!\n", message.objectName.c_str(),
                     Shown(message.methodName).c_str());
    }
}

void NativeMessageQueue::Dispatch()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // A nested pass would deliver the message being delivered again and
    // remove what the outer pass still counts as queued.
    if (m_Dispatching)
    {
        ErrorString("SendMessage: the native message queue cannot be dispatched from inside a delivery");
        return;
    }
    struct PassGuard
    {
        bool& dispatching;
        explicit PassGuard(bool& flag) : dispatching(flag) { dispatching = true; }
        ~PassGuard() { dispatching = false; }
        PassGuard(const PassGuard&) = delete;
        PassGuard& operator=(const PassGuard&) = delete;
    } guard(m_Dispatching);
    // The length is read again after every message: a handler's post on this
    // thread joins the same pass, up to the bound.
    size_t delivered = 0;
    while (delivered < m_Messages.size() && delivered < kMaxMessagesPerPass)
    {
        // A copy: a handler's post may move the queue's storage.
        const NativeMessage message = m_Messages[delivered];
        ++delivered;
        Deliver(message);
    }
    m_Messages.erase(m_Messages.begin(), m_Messages.begin() + static_cast<std::ptrdiff_t>(delivered));
}

void EngineSendMessage(const char* objectName, const char* methodName, const char* payload)
{
    NativeMessage message;
    message.objectName = MessageString(objectName);
    message.methodName = MessageString(methodName);
    message.value.kind = NativeMessageValue::kText;
    message.value.intValue = -1;
    message.value.floatValue = -1.0f;
    message.value.stringValue = MessageString(payload);
    // A refused text has logged its error; delivered without it the message
    // would name another object or method, or carry another payload.
    const bool refused = (objectName != nullptr && message.objectName.IsNull()) ||
                         (methodName != nullptr && message.methodName.IsNull()) ||
                         (payload != nullptr && message.value.stringValue.IsNull());
    if (refused)
        return;
    NativeMessageQueue::Get().Enqueue(&message, 1);
}
