#pragma once
#include "Platform/ScriptRuntime/ScriptException.h"

namespace OrvelEngine
{
using Durnex::Ref;

// The exception engine calls raise for misuse of engine data.
class OrvelException : public System::Exception
{
public:
    // The result code every engine exception carries.
    static constexpr int32_t kResultCode = static_cast<int32_t>(0x80004003u);

    int32_t m_ResultCode;

    // The message of an exception raised without one.
    static const char* const kDefaultMessage;

    void ctor()
    {
        System::Exception::ctor(Durnex::NewString(kDefaultMessage));
        m_ResultCode = kResultCode;
    }
    void ctor(Ref<System::String> message)
    {
        System::Exception::ctor(message);
        m_ResultCode = kResultCode;
    }
    void ctor(Ref<System::String> message, Ref<System::Exception> inner)
    {
        System::Exception::ctor(message, inner);
        m_ResultCode = kResultCode;
    }
};

void RegisterOrvelExceptionClass(Durnex::Image* image);
} // namespace OrvelEngine
