#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingManagerInternal.h"

namespace
{
constexpr const char* kUnavailableFile = "currently not available on durnex";
constexpr int kModeNoStackTrace = 0x40000;
constexpr int kModeNoSourcePlace = 0x4000;

std::atomic<ScriptExceptionEntryWriter> s_EntryWriter{nullptr};
// Told to the script side once per start of the script runtime. Atomic: the
// loading thread logs the exceptions of script constructors it runs too.
std::atomic<bool> s_ProjectFolderSet{false};

// The script side that was told the project folder goes with the runtime; a
// writer set for one run of the engine does not outlive it.
void ForgetScriptExceptionLoggingState()
{
    s_ProjectFolderSet.store(false);
    s_EntryWriter.store(nullptr);
}
RegisterStartupShutdown s_RegisterScriptExceptionLoggingReset(nullptr, &ForgetScriptExceptionLoggingState, 1);

ScriptMethodRef CommonMethod(ScriptMethodRef CommonScriptClasses::*slot)
{
    const CommonScriptClasses* classes = LoadedCommonScriptClasses();
    return classes != nullptr ? classes->*slot : ScriptMethodRef();
}

std::string StringResult(ScriptingObjectPtr result)
{
    // The script side is trusted to return strings, but a wrong result must
    // not be read as one.
    ScriptClass klass = ScriptObjectClass(result);
    if (result == nullptr || std::strcmp(ScriptClassName(klass), "String") != 0 || std::strcmp(ScriptClassNamespace(klass), "System") != 0)
        return std::string();
    // The texts become C strings of a log entry: a NUL the script text holds
    // is written as the two characters "\0" (as script log lines write it)
    // instead of cutting the message or trace short there.
    const EngineString utf8 = ScriptStringToUtf8(reinterpret_cast<ScriptingStringPtr>(result));
    return ScriptTextWithNulsShown(std::string_view(utf8));
}

// The trace followed by the log line's file and line; as long as it needs.
std::string WithSourcePlace(const std::string& trace, const std::string& file, int line)
{
    const char* const format = "%s\n[%s line %d]";
    const int length = std::snprintf(nullptr, 0, format, trace.c_str(), file.c_str(), line);
    if (length <= 0)
        return trace;
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, trace.c_str(), file.c_str(), line);
    return text;
}

// A lone surrogate of a script string comes out of the conversion encoded on
// its own, and a log line's file may be in another encoding. A script string
// made from such bytes would be empty, and the whole trace lost with it: the
// surrogates go back as they were, any other stray byte becomes U+FFFD.
std::u16string TraceUnits(const std::string& text)
{
    std::u16string units;
    units.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;)
    {
        const unsigned char lead = bytes[i];
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        const char* sequence = text.data() + i;
        if (length != 0 && length <= size - i && IsWellFormedUtf8(sequence, length))
        {
            UTF16 decoded[2];
            size_t count = 0;
            Utf8ToUtf16(sequence, length, decoded, count);
            units.append(reinterpret_cast<const char16_t*>(decoded), count);
            i += length;
        }
        else if (length == 3 && size - i >= 3 && lead == 0xED && (bytes[i + 1] & 0xE0) == 0xA0 &&
                 (bytes[i + 2] & 0xC0) == 0x80)
        {
            units.push_back(static_cast<char16_t>(0xD000 | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F)));
            i += 3;
        }
        else
        {
            units.push_back(u'\uFFFD');
            ++i;
        }
    }
    return units;
}
} // namespace

void SetScriptExceptionEntryWriter(ScriptExceptionEntryWriter writer)
{
    s_EntryWriter.store(writer);
}

void ExtractExceptionDescription(ScriptingExceptionPtr exception, ScriptExceptionDescription& description)
{
    description = ScriptExceptionDescription();
    const ScriptMethodRef extract = CommonMethod(&CommonScriptClasses::extractStringFromExceptionInternal);
    if (!extract.IsNull())
    {
        // Out-parameters: the runtime writes the references through these
        // addresses. They sit on the stack, where the collector sees them.
        ScriptingObjectPtr message = nullptr;
        ScriptingObjectPtr stackTrace = nullptr;
        ScriptingInvocation invocation(extract);
        invocation.logException = false;
        invocation.arguments.PushObject(exception);
        invocation.arguments.PushValuePointer(&message);
        invocation.arguments.PushValuePointer(&stackTrace);
        ScriptingExceptionPtr raised = nullptr;
        invocation.CallWithException(&raised);
        if (raised != nullptr)
        {
            const char* className = ScriptClassName(ScriptObjectClass(raised));
            ErrorString(std::string("Couldn't extract exception string from exception (another exception of class '") +
                        (className != nullptr ? className : "") + "' was thrown while processing the stack trace)");
            return;
        }
        description.message = StringResult(message);
        // Traces keep lone surrogate halves: their post-processing restores them.
        ReplaceLoneSurrogateHalves(description.message);
        description.rawStackTrace = StringResult(stackTrace);
        PostprocessStackTrace(description.rawStackTrace, description.stackTrace);
    }
    description.errorNumber = 0;
    description.file = kUnavailableFile;
    description.line = -1;
}

void LogScriptException(ScriptingExceptionPtr exception, InstanceID contextInstanceId, const char* prefix)
{
    if (exception == nullptr)
        return;
    ScriptExceptionDescription description;
    ExtractExceptionDescription(exception, description);
    if (prefix != nullptr && prefix[0] != '\0')
        description.message = prefix + description.message;
    // Written directly: the pre-processing hook must not add the stack trace
    // of the code that caught the exception.
    ScriptExceptionEntryWriter writer = s_EntryWriter.load();
    if (writer == nullptr)
        writer = &WriteLogEntry;
    writer(description.message.c_str(), description.stackTrace.c_str(), description.rawStackTrace.c_str(),
           description.errorNumber, description.file.c_str(), description.line, kLogModeScriptException, contextInstanceId, 0);
}

void PostprocessStackTrace(const std::string& rawTrace, std::string& trace)
{
    // Tried once only, even when it raised.
    if (!s_ProjectFolderSet.exchange(true))
    {
        const ScriptMethodRef setProjectFolder = CommonMethod(&CommonScriptClasses::setProjectFolder);
        if (!setProjectFolder.IsNull())
        {
            ScriptingInvocation invocation(setProjectFolder);
            invocation.arguments.PushString("DurnexTOBEIMPLEMENTED");
            invocation.Call();
        }
    }
    const ScriptMethodRef postprocess = CommonMethod(&CommonScriptClasses::postprocessStacktrace);
    if (postprocess.IsNull())
        return;
    ScriptingInvocation invocation(postprocess);
    invocation.logException = false;
    if (IsWellFormedUtf8(rawTrace.data(), rawTrace.size()))
        invocation.arguments.PushString(rawTrace.c_str());
    else
    {
        const std::u16string units = TraceUnits(rawTrace);
        invocation.arguments.PushStringUtf16(units.data(), static_cast<int32_t>(units.size()));
    }
    invocation.arguments.PushBool(true);
    ScriptingExceptionPtr raised = nullptr;
    ScriptingObjectPtr result = invocation.CallWithException(&raised);
    if (raised != nullptr)
    {
        ConsolePrint("Failed to postprocess stacktrace\n");
        return;
    }
    trace = StringResult(result);
}

void ExtractStackTraceForLog(const std::string& message, std::string& trace, std::string& rawTrace, int errorNumber,
                             std::string& file, int& line, int mode, int contextInstanceId)
{
    if (!CurrentThreadIsMainThread() || CurrentScriptThread() == nullptr || (mode & kModeNoStackTrace) != 0)
        return;
    ScriptClass utility = FindScriptClass("OrvelEngine.dll", "OrvelEngine", "StackTraceUtility");
    ScriptMethodRef extract = FindScriptMethodInClass(utility, "ExtractStackTrace", 0, 0);
    if (utility == nullptr || extract.IsNull())
        return;
    ScriptingInvocationNoArgs invocation(extract);
    invocation.logException = false;
    ScriptingExceptionPtr raised = nullptr;
    ScriptingObjectPtr result = invocation.CallWithException(&raised);
    if (raised != nullptr)
    {
        ConsolePrint("Failed to extract durnex stacktrace from Log message\n");
        return;
    }
    rawTrace = StringResult(result);
    if (rawTrace.empty())
        return;
    if ((mode & kModeNoSourcePlace) == 0)
        rawTrace = WithSourcePlace(rawTrace, file, line);
    PostprocessStackTrace(rawTrace, trace);
}
