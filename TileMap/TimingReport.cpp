/*
 * Times nested stretches of work against one shared stopwatch and a stack of open sections.
 * Opening the first section restarts the watch, and each section remembers the reading at which it
 * began. Closing a section turns it and its collected lines into one text, which goes to its
 * parent or, for the outermost, to the log. Begin and End calls must therefore pair up, innermost
 * first.
 */
#include "TileMap/TimingReport.h"
#include <cstdio>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptStack.h"
#include "Platform/ScriptRuntime/ScriptStopwatch.h"
#include "ScriptAPI/EngineServices.h"

using LineList = System::Collections::Generic::List<Durnex::Ref<System::String>>;
using System::Collections::Generic::Stack;
using System::Diagnostics::Stopwatch;

void TimingSection::ctor(Durnex::Ref<System::String> label, int64_t startMilliseconds)
{
    Label = label;
    // A reading of the shared watch, not a time of day, so it means nothing once the watch is
    // reset.
    StartMilliseconds = startMilliseconds;
    Lines = Durnex::New<LineList>();
}

namespace
{
Durnex::Ref<Stopwatch> s_Watch;
Durnex::Ref<Stack<Durnex::Ref<TimingSection>>> s_Sections;
bool s_Enabled = false;

// Each entry point that touches the watch or the stack calls this first, since both are null at
// start and after ResetStatics.
void MakeStatics()
{
    if (s_Watch.Get() == nullptr)
        s_Watch = Durnex::New<Stopwatch>();
    if (s_Sections.Get() == nullptr)
        s_Sections = Durnex::New<Stack<Durnex::Ref<TimingSection>>>();
}

void WriteLog(const std::string& text)
{
    OrvelEngine::Debug::WriteLog(Durnex::Ref<System::Object>(Durnex::NewString(text.c_str()).Get()));
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    // The search resumes after the inserted text; the replacement contains the pattern, so
    // resuming at its start would never end.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string SectionLine(const std::string& label, int64_t elapsed, int32_t count)
{
    char buffer[64];
    // 10 ms with a count of 4 gives ": 10 ms (2.50 ms each)"; a count of 1, zero or less gives the
    // plain form, so nothing divides by zero.
    if (count > 1)
        std::snprintf(buffer, sizeof buffer, ": %lld ms (%.2f ms each)", static_cast<long long>(elapsed),
                      static_cast<double>(static_cast<float>(elapsed) / static_cast<float>(count)));
    else
        std::snprintf(buffer, sizeof buffer, ": %lld ms", static_cast<long long>(elapsed));
    return label + buffer;
}
} // namespace

namespace TimingReport
{
void Begin(Durnex::Ref<System::String> label)
{
    MakeStatics();
    if (s_Sections->get_Count() == 0)
    {
        WriteLog(kStartLine);
        s_Watch->Reset();
        s_Watch->Start();
    }
    s_Sections->Push(Durnex::New<TimingSection>(label, s_Watch->get_ElapsedMilliseconds()));
}

Durnex::Ref<System::String> End(int32_t count)
{
    MakeStatics();
    Durnex::Ref<TimingSection> section = s_Sections->Pop();
    const int64_t elapsed = s_Watch->get_ElapsedMilliseconds() - section->StartMilliseconds;
    std::string text = SectionLine(Durnex::StringToUtf8(section->Label), elapsed, count);
    if (section->Lines->get_Count() > 0)
    {
        // A nested section arrives as one multi-line string: "B: 3 ms" with C indented by 4
        // becomes B at 4 and C at 8.
        for (const Durnex::Ref<System::String>& line : *section->Lines)
            text += std::string(kSeparator) + kLinePrefix + ReplaceAll(Durnex::StringToUtf8(line), kLinePrefix, kPrefixReplacement);
    }
    Durnex::Ref<System::String> result = Durnex::NewString(text.c_str());
    // The section is already popped, so an empty stack means it was the outermost, and otherwise
    // Peek finds its parent.
    if (s_Sections->get_Count() == 0)
    {
        WriteLog(text);
        WriteLog(kTotalLineStart + std::to_string(s_Watch->get_ElapsedMilliseconds()) + kTotalLineEnd);
        s_Watch->Stop();
    }
    else
        s_Sections->Peek()->Lines->Add(result);
    return result;
}

void Log(Durnex::Ref<System::String> line)
{
    MakeStatics();
    if (s_Sections->get_Count() == 0)
        Durnex::ThrowInvalidOperationException("No timing section is open.");
    s_Sections->Peek()->Lines->Add(line);
}

void Clear()
{
    MakeStatics();
    // Open sections are dropped unreported and the watch keeps running until the next Begin resets
    // it.
    s_Sections->Clear();
}

bool get_Enabled()
{
    return s_Enabled;
}

void set_Enabled(bool enabled)
{
    s_Enabled = enabled;
}

void ResetStatics()
{
    s_Watch = nullptr;
    s_Sections = nullptr;
    s_Enabled = false;
}
} // namespace TimingReport
