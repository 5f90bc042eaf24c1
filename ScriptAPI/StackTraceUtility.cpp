/*
 * Turns script stack traces and exception chains into text, and tidies trace text that arrives as
 * a string. Class-library traces and native frames end in the same line formatter, so both give
 * lines of one form. The exception path walks the chain from the outer exception inwards, puts
 * each trace in front of what it already has and adds the current stack at the end. The clean-up
 * path splits a text into lines, drops or rewrites them and joins the rest. Both paths work in
 * UTF-8 and read the project folder from one static field.
 */
#include "ScriptAPI/StackTraceUtility.h"
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Runtime/Core/Strings.h"

namespace OrvelEngine
{
namespace
{
// The texts the formatting inserts, by role.
constexpr const char* kTraceNamespaceSeparator = ".";
constexpr const char* kTraceMemberSeparator = ":";
constexpr const char* kTraceParameterOpening = " (";
constexpr const char* kTraceParameterSeparator = ",";
constexpr const char* kTraceClosing = ")";
constexpr const char* kTraceLocationOpening = " (at ";
constexpr const char* kTraceLineEnd = "\n";
constexpr const char* kTraceMessageSeparator = ": ";
constexpr const char* kTraceChainHeading = "Rethrow as ";
constexpr const char* kTraceNullExceptionMessage = "ExtractStringFromExceptionInternal called with a null exception";
constexpr const char* kTraceNotAnExceptionMessage = "ExtractStringFromExceptionInternal called with an object that is not an exception";
// The logging class: its frames keep their line but show no source place.
constexpr const char* kTraceSuppressedNamespace = "OrvelEngine";
constexpr const char* kTraceSuppressedType = "Debug";
// Lines of the runtime's and the class library's own frames.
constexpr const char* kTraceSystemFramePrefixes[] = {"System.",   "Durnex.",        "Mono.",
                                                "OrvelEngine.StackTraceUtility", "OrvelEngine.Debug:", "Microsoft."};
// The clean-up's markers.
constexpr const char* kTraceSkippedLinePrefix = "OrvelEngine.StackTraceUtility:";
constexpr const char* kTraceStopPrefix = "OrvelEngine.SetupCoroutine:InvokeMoveNext";
constexpr const char* kTraceLocationMarker = " (at";
constexpr const char* kTraceDroppedMarkers[] = {"(wrapper managed-to-native)", "(wrapper delegate-invoke)", "(wrapper runtime-invoke)"};
constexpr const char* kTraceThreeCharacterPrefix = "at ";
constexpr const char* kTraceBracketMarker = " [0x";
constexpr const char* kTraceRemovedText = "(wrapper remoting-invoke-with-check) ";
constexpr const char* kTracePositionMarker = "  in "; // five characters
static_assert(std::char_traits<char>::length(kTraceThreeCharacterPrefix) == 3, "the clean-up removes three characters");
static_assert(std::char_traits<char>::length(kTracePositionMarker) == 5, "the clean-up removes five characters");

// A null string reads as an empty one; a caller that must tell the two apart tests the reference
// itself.
std::string TraceUtf8(const Ref<System::String>& text)
{
    return text.Get() != nullptr ? Durnex::StringToUtf8(text) : std::string();
}

// The texts are put together as UTF-8 from script strings, which convert a
// half of a surrogate pair standing alone on its own (three bytes, ED A0..BF
// xx): read back unit for unit, so a message or trace holding a NUL or such
// a half comes back whole. A byte that starts no sequence reads as U+FFFD.
Ref<System::String> TraceString(const std::string& text)
{
    const std::u16string units = Utf8ToUtf16KeepingSurrogateHalves(text);
    // Checked before the cast below, since a size past the int32_t range would come out as a wrong
    // length.
    if (units.size() > static_cast<size_t>(System::String::kMaxLength))
        Durnex::ThrowOutOfMemoryException();
    return Durnex::NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
}

bool TraceStartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so no length check is needed; an empty
    // prefix matches every text.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

void TraceReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text is found at every position, and with nothing to insert the loop would
    // never move on. A null project folder reads as empty and ends here.
    if (from.empty())
        return;
    // The search goes on behind the inserted text, so a replacement that holds the search text is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string TraceTrim(const std::string& text)
{
    const char* const blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool TraceIsBlank(const Ref<System::String>& text)
{
    return TraceTrim(TraceUtf8(text)).empty();
}

bool TraceIsSystemFrameText(const std::string& line)
{
    // Most prefixes end in a dot or colon, which keeps longer names out: System.Object counts,
    // SystemsPanel.Open does not.
    for (const char* prefix : kTraceSystemFramePrefixes)
        if (TraceStartsWith(line, prefix))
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
    // Kept as given, without adding a slash. The cut is plain text: with "/proj" the place
    // "/proj/Assets/A.cs" becomes "/Assets/A.cs", with "/proj/" it becomes "Assets/A.cs".
    s_ProjectFolder = folder;
}

Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    // Frame 0 is this call's own.
    return FormatTrace(Durnex::New<System::Diagnostics::StackTrace>(1, true));
}

namespace
{
// One frame's line; a frame without a method or declaring type gives none.
std::string TraceFrameText(const Durnex::Method* method, const std::string* file, int32_t line)
{
    std::string text;
    const Durnex::Class* type = method != nullptr ? Durnex::MethodClass(method) : nullptr;
    if (type == nullptr)
        return text;
    const std::string nameSpace = Durnex::ClassNamespace(type);
    const std::string typeName = Durnex::ClassName(type);
    if (!nameSpace.empty())
        text += nameSpace + kTraceNamespaceSeparator;
    text += typeName + kTraceMemberSeparator + Durnex::MethodName(method) + kTraceParameterOpening;
    for (int32_t i = 0; i < Durnex::MethodParamCount(method); ++i)
    {
        if (i > 0)
            text += kTraceParameterSeparator;
        text += Durnex::ClassName(Durnex::TypeClass(Durnex::MethodParamType(method, i)));
    }
    text += kTraceClosing;
    // Both names must match: a class of the same name in another namespace keeps its source place.
    const bool suppressed = typeName == kTraceSuppressedType && nameSpace == kTraceSuppressedNamespace;
    if (file != nullptr && !suppressed)
    {
        std::string place = *file;
        const std::string folder = TraceUtf8(StackTraceUtility::s_ProjectFolder);
        if (!folder.empty() && TraceStartsWith(place, folder.c_str()))
            place = place.substr(folder.size());
        text += kTraceLocationOpening + place + kTraceMemberSeparator + std::to_string(line) + kTraceClosing;
    }
    return text + kTraceLineEnd;
}
} // namespace

// The native frame's file may be null, which leaves the source place out; a name that is empty but
// not null still gives one, with only the line number.
std::string StackTraceUtility::FormatFrame(const Durnex::ScriptStackFrame& frame)
{
    const std::string file = frame.file != nullptr ? frame.file : "";
    return TraceFrameText(frame.method, frame.file != nullptr ? &file : nullptr, frame.line);
}

Ref<System::String> StackTraceUtility::FormatTrace(Ref<System::Diagnostics::StackTrace> trace)
{
    std::string text;
    text.reserve(255);
    // A null trace counts as one without frames and gives an empty string.
    const int32_t count = trace.Get() != nullptr ? trace->get_FrameCount() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<System::Diagnostics::StackFrame> frame = trace->GetFrame(i);
        // A frame whose method comes back null adds nothing, so the text can have fewer lines than
        // the trace has frames.
        const Durnex::Method* method = Durnex::MethodFromInfo(frame->GetMethod().Get());
        const std::string file = TraceUtf8(frame->GetFileName());
        text += TraceFrameText(method, frame->GetFileName().Get() != nullptr ? &file : nullptr, frame->GetFileLineNumber());
    }
    return TraceString(text);
}

bool StackTraceUtility::IsSystemFrameLine(Ref<System::Object> line)
{
    return line.Get() != nullptr && TraceIsSystemFrameText(TraceUtf8(line->ToString()));
}

Ref<System::String> StackTraceUtility::ExceptionText(Ref<System::Object> exception)
{
    Ref<System::String> message;
    Ref<System::String> trace;
    ExtractStringFromExceptionInternal(exception, message, trace);
    return TraceString(TraceUtf8(message) + kTraceLineEnd + TraceUtf8(trace));
}

// The walk goes inwards while the trace grows at its front. Say A (message x, trace a) holds B
// (message y, trace b): the first round gives "Rethrow as A: x" and then a; the second puts b in
// front. The message becomes "B: y", and the trace reads b, "Rethrow as A: x", a, then the current
// stack.
void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object> exceptionObject, Ref<System::String>& message,
                                                           Ref<System::String>& stackTrace)
{
    if (exceptionObject.Get() == nullptr)
        Durnex::ThrowArgumentException("%s", kTraceNullExceptionMessage);
    if (!Durnex::IsInstance(exceptionObject.Get(), Durnex::ClassOf<System::Exception>()))
        Durnex::ThrowArgumentException("%s", kTraceNotAnExceptionMessage);
    auto* exception = static_cast<System::Exception*>(exceptionObject.Get());
    std::string builder;
    builder.reserve(exception->_stackTraceString.Get() != nullptr ? 2 * static_cast<size_t>(exception->_stackTraceString->get_Length())
                                                                  : 512);
    std::string head;
    // Null stands for a trace the chain never had: joining onto it is the
    // null-reference failure the script side has always raised.
    bool hasTrace = true;
    std::string trace;
    // A chain that comes back to an exception already in it (only native
    // code can link one so) ends there, as if that inner exception were none.
    std::unordered_set<const System::Exception*> seen;
    for (System::Exception* current = exception; current != nullptr;)
    {
        // Entered before the inner exception is tested, so an exception that holds itself also
        // ends the walk.
        seen.insert(current);
        System::Exception* inner = current->_innerException.Get();
        if (inner != nullptr && seen.count(inner) != 0)
            inner = nullptr;
        const bool hasOwnTrace = current->_stackTraceString.Get() != nullptr;
        // Empty only in the first round: when there is a second, the heading below has already
        // been put in front. So hasTrace speaks for the outer exception alone, and an inner one
        // with a null trace adds just an empty line.
        if (trace.empty())
        {
            trace = TraceUtf8(current->_stackTraceString);
            hasTrace = hasOwnTrace;
        }
        else
        {
            trace = TraceUtf8(current->_stackTraceString) + kTraceLineEnd + trace;
        }
        // Replaced in each round, so that the innermost exception's head is left for the message.
        head = Durnex::ClassName(Durnex::ObjectClass(current));
        if (current->_message.Get() != nullptr && !TraceIsBlank(current->_message))
            head += kTraceMessageSeparator + TraceUtf8(current->_message);
        if (inner != nullptr)
        {
            // An outer exception without a trace raises this only when it wraps another; alone it
            // goes through with an empty trace.
            if (!hasTrace)
                Durnex::ThrowNullReferenceException("Object reference not set to an instance of an object");
            trace = kTraceChainHeading + head + kTraceLineEnd + trace;
        }
        current = inner;
    }
    message = TraceString(head);
    builder += trace + kTraceLineEnd;
    builder += TraceUtf8(FormatTrace(Durnex::New<System::Diagnostics::StackTrace>(1, true)));
    stackTrace = TraceString(builder);
}

// The flag turns on the thinning of system frames, the stop at the coroutine line and the removal
// of bracketed lines; the skip prefix, the wrapper markers and the rewriting apply either way.
// Null gives an empty string.
Ref<System::String> StackTraceUtility::PostprocessStacktrace(Ref<System::String> traceText, bool stripEngineFrames)
{
    if (traceText.Get() == nullptr)
        return Durnex::NewString("");
    const std::string text = TraceUtf8(traceText);
    std::vector<std::string> lines;
    for (size_t start = 0;;)
    {
        const size_t end = text.find('\n', start);
        // Trimming also takes off the carriage return of Windows line ends. A line end at the
        // close of the text gives a last empty entry, which is skipped below.
        lines.push_back(TraceTrim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string folder = TraceUtf8(s_ProjectFolder);
    std::string builder;
    builder.reserve(text.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || line[0] == '\n')
            continue;
        if (TraceStartsWith(line, kTraceSkippedLinePrefix))
            continue;
        // Ends the whole clean-up, not just this line: the frames after the coroutine call go too.
        if (stripEngineFrames && TraceStartsWith(line, kTraceStopPrefix))
            break;
        if (stripEngineFrames && i + 1 < lines.size())
        {
            const bool system = TraceIsSystemFrameText(line);
            // Of a run of system lines only the last stays: System.A, System.B, Game.C gives
            // System.B and Game.C. The one kept loses its source place.
            if (system && TraceIsSystemFrameText(lines[i + 1]))
                continue;
            if (system)
            {
                const size_t marker = line.find(kTraceLocationMarker);
                if (marker != std::string::npos)
                    line = line.substr(0, marker);
            }
        }
        bool dropped = false;
        for (const char* marker : kTraceDroppedMarkers)
            dropped = dropped || line.find(marker) != std::string::npos;
        if (dropped)
            continue;
        if (stripEngineFrames && line.size() >= 2 && line.front() == '[' && line.back() == ']')
            continue;
        // From here the line is kept and rewritten. With the folder /proj/, "at Game.P.Hit ()
        // [0x0001a]  in /proj/P.cs:12" loses "at ", then the bracket, then the folder, and ends as
        // "Game.P.Hit () (at P.cs:12)". The last step needs two blanks before "in".
        if (TraceStartsWith(line, kTraceThreeCharacterPrefix))
            line = line.substr(3);
        const size_t bracket = line.find(kTraceBracketMarker);
        if (bracket != std::string::npos)
        {
            const size_t close = line.find(']', bracket);
            if (close != std::string::npos)
                line.erase(bracket, close - bracket + 1);
        }
        TraceReplaceAll(line, kTraceRemovedText, "");
        // Removed wherever it stands, not only at the front, and before the slashes are turned, so
        // the folder must be written with the separators the trace uses.
        TraceReplaceAll(line, folder, "");
        for (char& c : line)
            if (c == '\\')
                c = '/';
        const size_t position = line.rfind(kTracePositionMarker);
        if (position != std::string::npos)
        {
            line.erase(position, 5);
            line.insert(position, kTraceLocationOpening);
            line += kTraceClosing;
        }
        builder += line + kTraceLineEnd;
    }
    return TraceString(builder);
}

void RegisterStackTraceUtilityClass(Durnex::Image* image)
{
    using namespace Durnex;
    // Scripts find these methods by the names given here. FormatFrame is not among them: it takes
    // a native frame and returns a std::string.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "StackTraceUtility")
        .StaticField("projectFolder", &StackTraceUtility::s_ProjectFolder, {.flags = kFieldPrivate})
        .StaticConstructor<&StackTraceUtility::cctor>()
        .Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder")
        .Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace")
        .Method<&StackTraceUtility::FormatTrace>("FormatTrace")
        .Method<&StackTraceUtility::IsSystemFrameLine>("IsSystemFrameLine")
        .Method<&StackTraceUtility::ExceptionText>("ExceptionText")
        .Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal")
        .Method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace")
        .Build();
}
} // namespace OrvelEngine
