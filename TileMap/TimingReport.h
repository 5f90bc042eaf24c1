#pragma once
// A small nested stopwatch that writes timing sections to the log: Begin
// opens a section, End closes the innermost one and returns its line; the
// outermost End writes the whole report (nested sections indented inside
// their parent) and the total.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptString.h"

class TimingSection : public System::Object
{
public:
    Durnex::Ref<System::String> Label;
    int64_t StartMilliseconds;
    Durnex::Ref<System::Collections::Generic::List<Durnex::Ref<System::String>>> Lines;

    void ctor(Durnex::Ref<System::String> label, int64_t startMilliseconds);
};

namespace TimingReport
{
// Texts of the report.
constexpr const char* kStartLine = "Timing report";
constexpr const char* kLinePrefix = "    ";
constexpr const char* kPrefixReplacement = "        ";
constexpr const char* kSeparator = "\n";
constexpr const char* kTotalLineStart = "Total: ";
constexpr const char* kTotalLineEnd = " ms";

void Begin(Durnex::Ref<System::String> label);
// Raises the invalid-operation exception when no section is open.
Durnex::Ref<System::String> End(int32_t count);
inline Durnex::Ref<System::String> End()
{
    return End(1);
}
void Log(Durnex::Ref<System::String> line);
void Clear();
bool get_Enabled();
void set_Enabled(bool enabled);
void ResetStatics();
} // namespace TimingReport
