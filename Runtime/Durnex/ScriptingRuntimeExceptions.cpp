// The throwers every internal call uses: the message is formatted into a
// fixed buffer, cut to 5119 bytes, then raised as a script exception.
#include <cstdarg>
#include <cstdio>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
ScriptImage g_EngineScriptImage = nullptr;

typedef char MessageBuffer[kScriptExceptionMessageBufferSize];
static_assert(kScriptExceptionMessageBufferSize == Durnex::kExceptionMessageBufferSize, "one message buffer size");

// A cut in the middle of a multi-byte character would make the whole text
// invalid UTF-8 (and the message empty): end it before that character.
void TrimCutCharacter(MessageBuffer& buffer, int written)
{
    if (written < kScriptExceptionMessageBufferSize)
        return;
    int end = kScriptExceptionMessageBufferSize - 1;
    int start = end;
    while (start > 0 && (static_cast<unsigned char>(buffer[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return;
    const unsigned char lead = static_cast<unsigned char>(buffer[start - 1]);
    if (lead < 0xC0)
        return; // the text ends in a plain byte
    const int expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (end - (start - 1) < expected)
        buffer[start - 1] = '\0';
}

void FormatMessage(MessageBuffer& buffer, const char* format, va_list args)
{
    if (format == nullptr)
    {
        buffer[0] = '\0';
        return;
    }
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    TrimCutCharacter(buffer, written);
}

[[noreturn]] void Throw(const Durnex::Image* image, const char* nameSpace, const char* className, const MessageBuffer& message)
{
    // The message is already formatted: pass it through untouched.
    Durnex::ThrowException(image, nameSpace, className, "%s", message);
}
} // namespace

void SetEngineScriptImage(ScriptImage image)
{
    g_EngineScriptImage = image;
}

ScriptImage GetEngineScriptImage()
{
    return g_EngineScriptImage;
}

void ThrowScriptException(const char* nameSpace, const char* className, const char* format, ...)
{
    MessageBuffer buffer;
    va_list args;
    va_start(args, format);
    FormatMessage(buffer, format, args);
    va_end(args);
    Throw(Durnex::Corlib(), nameSpace != nullptr ? nameSpace : "", className != nullptr ? className : "Exception", buffer);
}

void ThrowOrvelException(const char* format, ...)
{
    MessageBuffer buffer;
    va_list args;
    va_start(args, format);
    FormatMessage(buffer, format, args);
    va_end(args);
    // Without the engine assembly the runtime logs the missing class and
    // raises a plain exception with the same message.
    Throw(g_EngineScriptImage != nullptr ? g_EngineScriptImage : Durnex::Corlib(), "OrvelEngine", "OrvelException", buffer);
}

void ThrowNullReferenceException(const char* format, ...)
{
    MessageBuffer buffer;
    va_list args;
    va_start(args, format);
    FormatMessage(buffer, format, args);
    va_end(args);
    Throw(Durnex::Corlib(), "System", "NullReferenceException", buffer);
}

void ThrowArgumentException(const char* format, ...)
{
    MessageBuffer buffer;
    va_list args;
    va_start(args, format);
    FormatMessage(buffer, format, args);
    va_end(args);
    Throw(Durnex::Corlib(), "System", "ArgumentException", buffer);
}

void ThrowSecurityException(const char* format, ...)
{
    MessageBuffer buffer;
    va_list args;
    va_start(args, format);
    FormatMessage(buffer, format, args);
    va_end(args);
    Throw(Durnex::Corlib(), "System.Security", "SecurityException", buffer);
}

void ThrowNullReferenceForObject(ScriptingObjectPtr)
{
    // The object only says which engine object was missing; the message stays empty.
    ThrowNullReferenceException("%s", "");
}

void* RequireNonNull(void* pointer)
{
    if (pointer == nullptr)
        ThrowNullReferenceException("%s", "(null)");
    return pointer;
}

void RaiseScriptException(ScriptingExceptionPtr exception)
{
    Durnex::Raise(static_cast<System::Exception*>(exception));
}

EngineString ScriptExceptionMessage(ScriptingExceptionPtr exception)
{
    if (exception == nullptr || !Durnex::IsInstance(exception, Durnex::ClassOf<System::Exception>()))
        return EngineString();
    return ScriptStringToUtf8(static_cast<System::Exception*>(exception)->_message.Get());
}
