#pragma once
#include <cstdarg>
#include <cstdint>
#include <limits>
#include <type_traits>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"

namespace System
{
// Root of script exceptions: message at 16, inner exception at 24, stack
// trace text at 32 (the script methods the runtime was invoking when it was
// raised, innermost first).
class Exception : public Object
{
public:
    Durnex::Ref<String> _message;
    Durnex::Ref<Exception> _innerException;
    Durnex::Ref<String> _stackTraceString;

    void ctor() {}
    void ctor(Durnex::Ref<String> message) { _message = message; }
    void ctor(Durnex::Ref<String> message, Durnex::Ref<Exception> inner)
    {
        _message = message;
        _innerException = inner;
    }
    Durnex::Ref<String> get_Message() { return _message; }
    Durnex::Ref<Exception> get_InnerException() { return _innerException; }
    Durnex::Ref<String> get_StackTrace() { return _stackTraceString; }
    Durnex::Ref<String> ToString() override;
};

class SystemException : public Exception {};
class NullReferenceException : public SystemException {};
class IndexOutOfRangeException : public SystemException {};
class InvalidCastException : public SystemException {};
class ArgumentException : public SystemException
{
public:
    // The parameter the argument was given for; null when not told.
    Durnex::Ref<String> m_paramName;
    Durnex::Ref<String> get_ParamName() { return m_paramName; }
};
class ArgumentNullException : public ArgumentException {};
class ArgumentOutOfRangeException : public ArgumentException {};
class ArithmeticException : public SystemException {};
class OverflowException : public ArithmeticException {};
class DivideByZeroException : public ArithmeticException {};
class InvalidOperationException : public SystemException {};
class FormatException : public SystemException {};
class NotSupportedException : public SystemException {};
class OutOfMemoryException : public SystemException {};
class ExecutionEngineException : public SystemException {};
class TypeInitializationException : public SystemException {};
class TypeLoadException : public SystemException {};
class MemberAccessException : public SystemException {};
class MissingMemberException : public MemberAccessException {};
class MissingMethodException : public MissingMemberException {};
namespace Reflection
{
class TargetParameterCountException : public SystemException {};
class TargetInvocationException : public SystemException {};
}
namespace Security
{
class SecurityException : public SystemException {};
}
namespace Collections::Generic
{
class KeyNotFoundException : public SystemException {};
}
} // namespace System

// The one C++ exception type that carries a script exception across native
// frames. It keeps the exception object alive while it is in flight.
class DurnexExceptionWrapper
{
public:
    explicit DurnexExceptionWrapper(System::Exception* exception);
    DurnexExceptionWrapper(const DurnexExceptionWrapper& other);
    DurnexExceptionWrapper& operator=(const DurnexExceptionWrapper&) = delete;
    ~DurnexExceptionWrapper();

    System::Exception* Exception() const;

private:
    System::Exception* m_Exception;
    void** m_Cell; // collector-scanned memory that keeps the exception alive
};

namespace Durnex
{
// Raises a script exception: unwinds to the nearest script handler (a C++
// catch of DurnexExceptionWrapper, or the runtime's invoke). Null raises
// the null-reference exception.
[[noreturn]] void Raise(System::Exception* exception);
[[noreturn]] inline void RaiseRef(const Ref<System::Exception>& exception) { Raise(exception.Get()); }

// A new exception of a class found by namespace and name in an image (the
// core library for null), with a UTF-8 message. Null when no such exception
// class exists (logged).
System::Exception* NewException(const Image* image, const char* nameSpace, const char* name, const char* message);
System::Exception* NewExceptionOfClass(Class* exceptionClass, const char* message, System::Exception* inner = nullptr);

// Throwers with printf-style messages formatted into the 5120-byte buffer.
[[noreturn]] void ThrowException(const Image* image, const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
[[noreturn]] void ThrowNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowNotSupportedException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowFormatException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Throwers with the standard messages.
[[noreturn]] void ThrowArgumentNullException(const char* parameterName);
[[noreturn]] void ThrowArgumentOutOfRangeException(const char* parameterName);
[[noreturn]] void ThrowOverflowException();
[[noreturn]] void ThrowDivideByZeroException();
[[noreturn]] void ThrowKeyNotFoundException();
[[noreturn]] void ThrowOutOfMemoryException();

// Formats into the exception message buffer: cut to 5119 bytes and a NUL.
void FormatExceptionMessage(char (&buffer)[kExceptionMessageBufferSize], const char* format, va_list args);

// Integer division and remainder as script code has them: division by zero
// raises instead of trapping, and the one overflowing case raises.
template<class I>
I Divide(I a, I b)
{
    static_assert(std::is_integral_v<I>);
    if (b == 0)
        ThrowDivideByZeroException();
    if constexpr (std::is_signed_v<I>)
    {
        if (b == -1 && a == std::numeric_limits<I>::min())
            ThrowOverflowException();
    }
    return a / b;
}
template<class I>
I Remainder(I a, I b)
{
    static_assert(std::is_integral_v<I>);
    if (b == 0)
        ThrowDivideByZeroException();
    if constexpr (std::is_signed_v<I>)
    {
        if (b == -1)
            return 0;
    }
    return a % b;
}
} // namespace Durnex
