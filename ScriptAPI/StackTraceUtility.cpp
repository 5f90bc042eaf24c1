#include "ScriptAPI/StackTraceUtility.h"
#include <cstring>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptObject.h"

namespace OrvelEngine
{
namespace
{
// The texts the formatting inserts, by role.
constexpr const char* kNamespaceSeparator = ".";
constexpr const char* kMemberSeparator = ":";
constexpr const char* kParameterOpening = " (";
constexpr const char* kParameterSeparator = ",";
constexpr const char* kClosing = ")";
constexpr const char* kLocationOpening = " (at ";
constexpr const char* kLineEnd = "\n";
constexpr const char* kMessageSeparator = ": ";
constexpr const char* kChainHeading = "Rethrow as ";
constexpr const char* kNullExceptionMessage = "ExtractStringFromExceptionInternal called with a null exception";
constexpr const char* kNotAnExceptionMessage = "ExtractStringFromExceptionInternal called with an object that is not an exception";
// The logging class: its frames keep their line but show no source place.
constexpr const char* kSuppressedNamespace = "OrvelEngine";
constexpr const char* kSuppressedType = "Debug";
// Lines of the runtime's and the class library's own frames.
constexpr const char* kSystemFramePrefixes[] = {"System.",   "Durnex.",        "Mono.",
                                                "OrvelEngine.StackTraceUtility", "OrvelEngine.Debug:", "Microsoft."};
// The clean-up's markers.
constexpr const char* kSkippedLinePrefix = "OrvelEngine.StackTraceUtility:";
constexpr const char* kStopPrefix = "OrvelEngine.SetupCoroutine:InvokeMoveNext";
constexpr const char* kLocationMarker = " (at";
constexpr const char* kDroppedMarkers[] = {"(wrapper managed-to-native)", "(wrapper delegate-invoke)", "(wrapper runtime-invoke)"};
constexpr const char* kThreeCharacterPrefix = "at ";
constexpr const char* kBracketMarker = " [0x";
constexpr const char* kRemovedText = "(wrapper remoting-invoke-with-check) ";
constexpr const char* kPositionMarker = "  in "; // five characters
static_assert(std::char_traits<char>::length(kThreeCharacterPrefix) == 3, "the clean-up removes three characters");
static_assert(std::char_traits<char>::length(kPositionMarker) == 5, "the clean-up removes five characters");

std::string Utf8(const Ref<System::String>& text)
{
    return text.Get() != nullptr ? Durnex::StringToUtf8(text) : std::string();
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string Trim(const std::string& text)
{
    const char* const blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool IsBlank(const Ref<System::String>& text)
{
    return Trim(Utf8(text)).empty();
}

bool IsSystemFrameText(const std::string& line)
{
    for (const char* prefix : kSystemFramePrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}
} // namespace

Ref<System::String> StackTraceUtility::s_ProjectFolder;

void StackTraceUtility::cctor()
{
    s_ProjectFolder = Durnex::NewString("");
}

void StackTraceUtility::SetProjectFolder(Ref<System::String> folder)
{
    s_ProjectFolder = folder;
}

Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    // Frame 0 is this call's own.
    return Durnex::NewString(FormatTrace(1).c_str());
}

std::string StackTraceUtility::FormatFrame(const Durnex::ScriptStackFrame& frame)
{
    std::string text;
    const Durnex::Method* method = frame.method;
    const Durnex::Class* type = method != nullptr ? Durnex::MethodClass(method) : nullptr;
    if (type == nullptr)
        return text;
    const std::string nameSpace = Durnex::ClassNamespace(type);
    const std::string typeName = Durnex::ClassName(type);
    if (!nameSpace.empty())
        text += nameSpace + kNamespaceSeparator;
    text += typeName + kMemberSeparator + Durnex::MethodName(method) + kParameterOpening;
    for (int32_t i = 0; i < Durnex::MethodParamCount(method); ++i)
    {
        if (i > 0)
            text += kParameterSeparator;
        text += Durnex::ClassName(Durnex::TypeClass(Durnex::MethodParamType(method, i)));
    }
    text += kClosing;
    const bool suppressed = typeName == kSuppressedType && nameSpace == kSuppressedNamespace;
    if (frame.file != nullptr && !suppressed)
    {
        std::string file = frame.file;
        const std::string folder = Utf8(s_ProjectFolder);
        if (!folder.empty() && StartsWith(file, folder.c_str()))
            file = file.substr(folder.size());
        text += kLocationOpening + file + kMemberSeparator + std::to_string(frame.line) + kClosing;
    }
    return text + kLineEnd;
}

std::string StackTraceUtility::FormatTrace(int32_t skipFrames)
{
    std::string text;
    text.reserve(255);
    const int32_t count = Durnex::ScriptStackFrameCount();
    for (int32_t i = skipFrames; i < count; ++i)
        text += FormatFrame(Durnex::ScriptStackFrameAt(i));
    return text;
}

bool StackTraceUtility::IsSystemFrameLine(Ref<System::Object> line)
{
    return line.Get() != nullptr && IsSystemFrameText(Utf8(line->ToString()));
}

Ref<System::String> StackTraceUtility::ExceptionText(Ref<System::Object> exception)
{
    Ref<System::String> message;
    Ref<System::String> trace;
    ExtractStringFromExceptionInternal(exception, message, trace);
    return Durnex::NewString((Utf8(message) + kLineEnd + Utf8(trace)).c_str());
}

void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object> exceptionObject, Ref<System::String>& message,
                                                           Ref<System::String>& stackTrace)
{
    if (exceptionObject.Get() == nullptr)
        Durnex::ThrowArgumentException("%s", kNullExceptionMessage);
    if (!Durnex::IsInstance(exceptionObject.Get(), Durnex::ClassOf<System::Exception>()))
        Durnex::ThrowArgumentException("%s", kNotAnExceptionMessage);
    auto* exception = static_cast<System::Exception*>(exceptionObject.Get());
    std::string builder;
    builder.reserve(exception->_stackTraceString.Get() != nullptr ? 2 * static_cast<size_t>(exception->_stackTraceString->get_Length())
                                                                  : 512);
    std::string head;
    // Null stands for a trace the chain never had: joining onto it is the
    // null-reference failure the script side has always raised.
    bool hasTrace = true;
    std::string trace;
    for (System::Exception* current = exception; current != nullptr; current = current->_innerException.Get())
    {
        const bool hasOwnTrace = current->_stackTraceString.Get() != nullptr;
        if (trace.empty())
        {
            trace = Utf8(current->_stackTraceString);
            hasTrace = hasOwnTrace;
        }
        else
        {
            trace = Utf8(current->_stackTraceString) + kLineEnd + trace;
        }
        head = Durnex::ClassName(Durnex::ObjectClass(current));
        if (current->_message.Get() != nullptr && !IsBlank(current->_message))
            head += kMessageSeparator + Utf8(current->_message);
        if (current->_innerException.Get() != nullptr)
        {
            if (!hasTrace)
                Durnex::ThrowNullReferenceException("Object reference not set to an instance of an object");
            trace = kChainHeading + head + kLineEnd + trace;
        }
    }
    message = Durnex::NewString(head.c_str());
    builder += trace + kLineEnd;
    builder += FormatTrace(1);
    stackTrace = Durnex::NewString(builder.c_str());
}

Ref<System::String> StackTraceUtility::PostprocessStacktrace(Ref<System::String> traceText, bool stripEngineFrames)
{
    if (traceText.Get() == nullptr)
        return Durnex::NewString("");
    const std::string text = Utf8(traceText);
    std::vector<std::string> lines;
    for (size_t start = 0;;)
    {
        const size_t end = text.find('\n', start);
        lines.push_back(Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string folder = Utf8(s_ProjectFolder);
    std::string builder;
    builder.reserve(text.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || line[0] == '\n')
            continue;
        if (StartsWith(line, kSkippedLinePrefix))
            continue;
        if (stripEngineFrames && StartsWith(line, kStopPrefix))
            break;
        if (stripEngineFrames && i + 1 < lines.size())
        {
            const bool system = IsSystemFrameText(line);
            if (system && IsSystemFrameText(lines[i + 1]))
                continue;
            if (system)
            {
                const size_t marker = line.find(kLocationMarker);
                if (marker != std::string::npos)
                    line = line.substr(0, marker);
            }
        }
        bool dropped = false;
        for (const char* marker : kDroppedMarkers)
            dropped = dropped || line.find(marker) != std::string::npos;
        if (dropped)
            continue;
        if (stripEngineFrames && line.size() >= 2 && line.front() == '[' && line.back() == ']')
            continue;
        if (StartsWith(line, kThreeCharacterPrefix))
            line = line.substr(3);
        const size_t bracket = line.find(kBracketMarker);
        if (bracket != std::string::npos)
        {
            const size_t close = line.find(']', bracket);
            if (close != std::string::npos)
                line.erase(bracket, close - bracket + 1);
        }
        ReplaceAll(line, kRemovedText, "");
        ReplaceAll(line, folder, "");
        for (char& c : line)
            if (c == '\\')
                c = '/';
        const size_t position = line.rfind(kPositionMarker);
        if (position != std::string::npos)
        {
            line.erase(position, 5);
            line.insert(position, kLocationOpening);
            line += kClosing;
        }
        builder += line + kLineEnd;
    }
    return Durnex::NewString(builder.c_str());
}

void RegisterStackTraceUtilityClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<StaticClass>(image, "OrvelEngine", "StackTraceUtility")
        .StaticField("projectFolder", &StackTraceUtility::s_ProjectFolder, {.flags = kFieldPrivate})
        .StaticConstructor<&StackTraceUtility::cctor>()
        .Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder")
        .Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace")
        .Method<&StackTraceUtility::IsSystemFrameLine>("IsSystemFrameLine")
        .Method<&StackTraceUtility::ExceptionText>("ExceptionText")
        .Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal")
        .Method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace")
        .Build();
}
} // namespace OrvelEngine
