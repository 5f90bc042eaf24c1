// Script exceptions: one C++ exception type carries them; the throwers
// format their messages into the fixed-size message buffer.
#include <cstdio>
#include <cstring>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

// Carries a script exception through C++ unwinding while keeping its object reachable. The thrown
// wrapper lives in native memory, so the constructor also stores the pointer in a cell that the
// collector scans, and the destructor gives that cell back. The throwers below build an exception
// object and end in Raise, which throws this wrapper. Where building fails, they fall back to an
// out-of-memory instance that already exists.
DurnexExceptionWrapper::DurnexExceptionWrapper(System::Exception* exception)
    : m_Exception(exception), m_Cell(static_cast<void**>(Durnex::Gc::AllocateUncollectable(sizeof(void*))))
{
    if (m_Cell != nullptr)
        *m_Cell = exception;
}

// A copy allocates its own cell instead of sharing the pointer, so each destructor frees its own
// cell once, however often the C++ runtime copies the thrown object.
DurnexExceptionWrapper::DurnexExceptionWrapper(const DurnexExceptionWrapper& other)
    : DurnexExceptionWrapper(other.m_Exception)
{
}

// From here on this wrapper no longer keeps the exception alive; code that needs the object after
// its catch block must hold its own reference.
DurnexExceptionWrapper::~DurnexExceptionWrapper()
{
    if (m_Cell != nullptr)
        Durnex::Gc::FreeUncollectable(m_Cell);
}

System::Exception* DurnexExceptionWrapper::Exception() const
{
    return m_Exception;
}

namespace System
{
// Gives the class name, then ": " and the message, then a line break and the trace, leaving out a
// part whose string is null. An empty message is not null, so its ": " still appears. The inner
// exception is not included.
Durnex::Ref<String> Exception::ToString()
{
    // Joined as strings, not as UTF-8: a message holding a NUL or a lone
    // surrogate comes back whole, and so does the trace after it.
    Durnex::Ref<String> text = Durnex::NewString(Durnex::ObjectClass(this)->fullName.c_str());
    if (_message.Get() != nullptr)
        text = String::Concat(String::Concat(text.Get(), Durnex::Literal(": ")).Get(), _message.Get());
    if (_stackTraceString.Get() != nullptr)
        text = String::Concat(String::Concat(text.Get(), Durnex::Literal("\n")).Get(), _stackTraceString.Get());
    return text;
}
} // namespace System

namespace Durnex
{
namespace
{
[[noreturn]] void RaiseNew(Class* klass, const char* message)
{
    // Creation gives null when the class is not an exception class or the allocation fails. The
    // fallback instance needs no new memory for the object.
    System::Exception* exception = NewExceptionOfClass(klass, message);
    if (exception == nullptr)
        exception = Defaults().outOfMemoryInstance;
    Raise(exception);
}

// An argument exception that tells which parameter it is about.
[[noreturn]] void RaiseForParameter(Class* klass, const char* message, const char* parameterName)
{
    System::Exception* exception = NewExceptionOfClass(klass, message);
    if (exception == nullptr)
        Raise(Defaults().outOfMemoryInstance);
    if (parameterName != nullptr)
        static_cast<System::ArgumentException*>(exception)->m_paramName = NewString(parameterName);
    Raise(exception);
}
} // namespace

namespace Detail
{
// Adds one line for `method` to the end of the trace, so calls made from the innermost frame
// outwards give the order innermost first. A method Run of class A.B taking an int and a string by
// reference adds "A.B:Run (System.Int32,System.String&)".
void NoteStackFrame(System::Object* object, const Method* method)
{
    // The out-of-memory instance is shared by unrelated failures, so a trace written to it would
    // pile up from one to the next. The instance test must come before the cast below.
    if (object == nullptr || object == Defaults().outOfMemoryInstance || !IsInstance(object, Defaults().exception))
        return;
    auto* exception = static_cast<System::Exception*>(object);
    std::string text = StringToUtf8(exception->_stackTraceString);
    text += method->klass->fullName + ":" + method->name + " (";
    for (size_t i = 0; i < method->params.size(); ++i)
    {
        if (i > 0)
            text += ",";
        text += method->params[i]->klass->fullName;
        if (method->params[i]->byRef)
            text += "&";
    }
    text += ")\n";
    exception->_stackTraceString = NewString(text.c_str());
}
} // namespace Detail

// Every thrower in this file ends here. The wrapper is thrown by value, so handlers catch
// DurnexExceptionWrapper and not a System::Exception.
void Raise(System::Exception* exception)
{
    if (exception == nullptr)
    {
        // Raising null is itself a null-reference failure.
        exception = NewExceptionOfClass(Defaults().nullReference, "Object reference not set to an instance of an object");
        if (exception == nullptr)
            exception = Defaults().outOfMemoryInstance;
    }
    throw DurnexExceptionWrapper(exception);
}

// Fills in the fields directly. A null message leaves `_message` null, which ToString then leaves
// out. Callers must handle a null result, and the throwers here each have a fallback for it.
System::Exception* NewExceptionOfClass(Class* exceptionClass, const char* message, System::Exception* inner)
{
    ORVEL_GUARD(!(exceptionClass == nullptr || !ClassDerivesFrom(exceptionClass, Defaults().exception)),
                FormatString("%s is not an exception class", exceptionClass != nullptr ? ClassName(exceptionClass) : "A null class"), nullptr);
    System::Exception* exception = static_cast<System::Exception*>(NewObject(exceptionClass));
    if (exception == nullptr)
        return nullptr;
    if (message != nullptr)
        exception->_message = NewString(message);
    exception->_innerException = inner;
    return exception;
}

System::Exception* NewException(const Image* image, const char* nameSpace, const char* name, const char* message)
{
    if (image == nullptr)
        image = Corlib();
    Class* klass = FindClass(image, nameSpace, name);
    // The message replaces null names with text of its own, because passing null for %s is
    // undefined.
    ORVEL_GUARD(klass != nullptr,
                FormatString("Unable to find the exception class %s.%s in %s", nameSpace != nullptr ? nameSpace : "",
                             name != nullptr ? name : "", ImageName(image) != nullptr ? ImageName(image) : "no image"),
                nullptr);
    return NewExceptionOfClass(klass, message);
}

// The buffer is taken as a reference to an array, so `sizeof(buffer)` is the full size and not
// that of a pointer.
void FormatExceptionMessage(char (&buffer)[kExceptionMessageBufferSize], const char* format, va_list args)
{
    if (format == nullptr)
    {
        buffer[0] = '\0';
        return;
    }
    // vsnprintf cuts the text to the buffer: 5119 bytes and the NUL.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
}

void ThrowException(const Image* image, const char* nameSpace, const char* name, const char* format, ...)
{
    char buffer[kExceptionMessageBufferSize];
    va_list args;
    va_start(args, format);
    FormatExceptionMessage(buffer, format, args);
    // Must come before the exception is raised, as nothing after the throw would run.
    va_end(args);
    System::Exception* exception = NewException(image, nameSpace, name, buffer);
    // When the named class is missing, the text still reaches the handler in a plain
    // System.Exception; the out-of-memory instance is used only if that fails too.
    if (exception == nullptr)
        exception = NewExceptionOfClass(Defaults().exception, buffer);
    Raise(exception != nullptr ? exception : Defaults().outOfMemoryInstance);
}

// Defines a printf-style thrower that raises the class held in the given member of Defaults(). The
// whole body is repeated because C++ cannot pass a `...` argument list on to another variadic
// function.
#define DURNEX_FORMATTED_THROWER(function, classMember)     \
    void function(const char* format, ...)                  \
    {                                                       \
        char buffer[kExceptionMessageBufferSize];           \
        va_list args;                                       \
        va_start(args, format);                             \
        FormatExceptionMessage(buffer, format, args);       \
        va_end(args);                                       \
        RaiseNew(Defaults().classMember, buffer);           \
    }

// In ThrowFormatException, `format` as the second argument is the member of Defaults(); it is
// reached by member access, so the function's parameter of the same name does not hide it.
DURNEX_FORMATTED_THROWER(ThrowNullReferenceException, nullReference)
DURNEX_FORMATTED_THROWER(ThrowArgumentException, argument)
DURNEX_FORMATTED_THROWER(ThrowSecurityException, security)
DURNEX_FORMATTED_THROWER(ThrowInvalidOperationException, invalidOperation)
DURNEX_FORMATTED_THROWER(ThrowNotSupportedException, notSupported)
DURNEX_FORMATTED_THROWER(ThrowIndexOutOfRangeException, indexOutOfRange)
DURNEX_FORMATTED_THROWER(ThrowFormatException, format)
#undef DURNEX_FORMATTED_THROWER

void ThrowNullReferenceException()
{
    // The overload without a format, which Delegate::Create calls for a null target. The text is
    // the one Raise uses for a null exception.
    RaiseNew(Defaults().nullReference, "Object reference not set to an instance of an object");
}

void ThrowIndexOutOfRangeException()
{
    RaiseNew(Defaults().indexOutOfRange, "Index was outside the bounds of the array.");
}

void ThrowInvalidCastException()
{
    RaiseNew(Defaults().invalidCast, "Specified cast is not valid.");
}

// The name goes into both the message and `m_paramName`. A null name leaves the message ending
// after "Parameter name: " and `m_paramName` null.
void ThrowArgumentNullException(const char* parameterName)
{
    std::string message = FormatString("Value cannot be null.\nParameter name: %s", parameterName != nullptr ? parameterName : "");
    RaiseForParameter(Defaults().argumentNull, message.c_str(), parameterName);
}

void ThrowArgumentOutOfRangeException(const char* parameterName)
{
    std::string message = FormatString("Specified argument was out of the range of valid values.\nParameter name: %s",
                                       parameterName != nullptr ? parameterName : "");
    RaiseForParameter(Defaults().argumentOutOfRange, message.c_str(), parameterName);
}

// Divide calls this for the lowest signed value divided by -1, whose quotient does not fit:
// -2147483648 / -1 would be 2147483648. Remainder returns 0 for the divisor -1 instead.
void ThrowOverflowException()
{
    RaiseNew(Defaults().overflow, "Arithmetic operation resulted in an overflow.");
}

void ThrowDivideByZeroException()
{
    RaiseNew(Defaults().divideByZero, "Attempted to divide by zero.");
}

void ThrowKeyNotFoundException()
{
    RaiseNew(Defaults().keyNotFound, "The given key was not present in the dictionary.");
}

// Creates nothing, since the failure being reported is a lack of memory.
void ThrowOutOfMemoryException()
{
    Raise(Defaults().outOfMemoryInstance);
}
} // namespace Durnex
