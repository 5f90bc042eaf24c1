// Cleaning up a log line's script trace: StackTraceUtility's
// PostprocessStacktrace over a 40-line trace (every rule of the clean-up,
// with frames of the runtime stripped) against splitting the same text at
// line feeds and trimming each line alone, the first step of the clean-up,
// alternately in one run. "ratio" = clean-up time / split-and-trim time; the
// target is 5 or less.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "ScriptAPI/StackTraceUtility.h"

namespace
{
std::string FortyLineTrace()
{
    std::string trace;
    for (int i = 0; i < 40; ++i)
    {
        if (i % 10 == 9)
            trace += "  System.Collections.Generic.List`1:Add (Object)\n";
        else
            trace += "  at Game.Level" + std::to_string(i) + ":Update (Single,Int32) [0x0001" + std::to_string(i % 10) +
                     "]  in C:\\project\\Assets\\Scripts\\Level" + std::to_string(i) + ".cs:" + std::to_string(10 + i) + "\n";
    }
    return trace;
}

std::string TrimmedLine(const std::string& text, size_t start, size_t end)
{
    const char* const blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks, start);
    if (first == std::string::npos || first >= end)
        return std::string();
    const size_t last = text.find_last_not_of(blanks, end - 1);
    return text.substr(first, last - first + 1);
}

void BM_PostprocessStacktraceVsSplitAndTrim(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    if (!DurnexTest::StartRuntimeWithImages({}))
    {
        state.SkipWithError("the script runtime did not start");
        return;
    }
    const std::string text = FortyLineTrace();
    Durnex::Ref<System::String> trace = Durnex::NewString(text.c_str());
    OrvelEngine::StackTraceUtility::SetProjectFolder(Durnex::NewString("C:/project/"));
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] { benchmark::DoNotOptimize(OrvelEngine::StackTraceUtility::PostprocessStacktrace(trace, true).Get()); },
        [&] {
            // The same input as the clean-up gets: the script string's text.
            const std::string source = Durnex::StringToUtf8(trace);
            std::vector<std::string> lines;
            for (size_t start = 0; start <= source.size();)
            {
                size_t end = source.find('\n', start);
                if (end == std::string::npos)
                    end = source.size();
                lines.push_back(TrimmedLine(source, start, end));
                start = end + 1;
            }
            benchmark::DoNotOptimize(lines.data());
        });
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e6, "postprocess_us", "split_trim_us");
}
BENCHMARK(BM_PostprocessStacktraceVsSplitAndTrim)->UseManualTime();
} // namespace
