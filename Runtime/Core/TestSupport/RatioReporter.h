/*
 * ReportRuns keeps the smallest time seen under a benchmark's name as results arrive, and Finalize
 * looks the names up in pairs once the normal output is finished. RunBenchmarksWithRatios hands
 * the reporter to the library between its start and its shutdown.
 */
#pragma once
// A console reporter that prints, after the usual table, each named case's
// time over its baseline's (the fastest repetition of each).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace TestSupport
{
struct BenchmarkRatio
{
    const char* what;
    std::string measured;
    std::string baseline;
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(std::vector<BenchmarkRatio> ratios) : m_Ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            // Aggregate rows such as a mean or median are not single measurements, so they must
            // not enter the minimum.
            if (run.iterations <= 0 || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.str();
            // The library gives this per iteration in the benchmark's own time unit, so both names
            // of a pair need the same unit.
            const double seconds = run.GetAdjustedRealTime();
            // The count test comes first because operator[] would insert 0, which no later time
            // could beat.
            if (!m_Seconds.count(name) || seconds < m_Seconds[name])
                m_Seconds[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const BenchmarkRatio& ratio : m_Ratios)
            PrintRatio(ratio);
    }

private:
    void PrintRatio(const BenchmarkRatio& ratio)
    {
        // A pair is left out silently when the command line's filter skipped either benchmark.
        // With times 3 and 2 the line shows 1.50.
        if (!m_Seconds.count(ratio.measured) || !m_Seconds.count(ratio.baseline) || m_Seconds[ratio.baseline] <= 0)
            return;
        char line[200];
        std::snprintf(line, sizeof(line), "ratio %s: %.2f\n", ratio.what, m_Seconds[ratio.measured] / m_Seconds[ratio.baseline]);
        GetOutputStream() << line << std::flush;
    }

    std::vector<BenchmarkRatio> m_Ratios;
    std::map<std::string, double> m_Seconds;
};

// Runs the benchmarks named on the command line with the ratio reporter.
inline int RunBenchmarksWithRatios(int argc, char** argv, std::vector<BenchmarkRatio> ratios)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
} // namespace TestSupport
