// Console reporter shared by the benchmarks: prints the usual table and keeps one time per
// benchmark function (the mean of repetitions when there are any, else the single run), so that
// main() can print ratios between them once every benchmark has run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tsl_bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Real, Cpu };

    explicit RatioReporter(Clock a_clock = Clock::Real)
        : m_clock(a_clock)
    {
    }

    void ReportRuns(const std::vector<Run>& a_runs) override
    {
        for (const Run& run : a_runs) {
            if (run.iterations <= 0)
                continue;
            const std::string& name = run.run_name.function_name;
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (mean || (run.run_type == Run::RT_Iteration && !m_means.count(name)))
                m_times[name] = m_clock == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            if (mean)
                m_means.insert(name);
        }
        ConsoleReporter::ReportRuns(a_runs);
    }

    const std::map<std::string, double>& times() const { return m_times; }
    bool has(const char* a_name) const { return m_times.count(a_name) != 0; }
    // The recorded time of a benchmark in its own unit, 0 when it did not run.
    double time(const char* a_name) const
    {
        const auto it = m_times.find(a_name);
        return it == m_times.end() ? 0.0 : it->second;
    }

    // Prints a_format with numerator time / denominator time when both ran and the denominator
    // is positive; prints nothing otherwise.
    void print_ratio(const char* a_format, const char* a_numerator, const char* a_denominator) const
    {
        if (has(a_numerator) && has(a_denominator) && time(a_denominator) > 0)
            std::printf(a_format, time(a_numerator) / time(a_denominator));
    }

private:
    Clock m_clock;
    std::map<std::string, double> m_times;
    std::set<std::string> m_means;
};

// One line of a benchmark program's summary: the time of one benchmark as a share of the 16.7 ms
// frame, printed as "<what>: R of a 16.7 ms frame<note>".
struct FrameShare {
    const char* benchmark;   // the benchmark function's name
    std::string what;        // what the benchmark measures
    std::string note;        // printed after the share: " (goal <= 0.1)", " per frame", or nothing
    double per_second = 1e6; // the benchmark's time units in one second of the measured work
};

// Runs the benchmarks the command line selects with the ratio reporter, then prints the summary
// line of each benchmark that ran. Returns main()'s exit code.
inline int run_with_frame_shares(int* a_argc, char** a_argv, const std::vector<FrameShare>& a_lines,
                                 RatioReporter::Clock a_clock = RatioReporter::Clock::Real)
{
    benchmark::Initialize(a_argc, a_argv);
    RatioReporter reporter(a_clock);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const FrameShare& line : a_lines) {
        const double seconds = reporter.time(line.benchmark) / line.per_second;
        if (seconds > 0.0)
            std::printf("%s: %.4f of a 16.7 ms frame%s\n", line.what.c_str(), seconds / 0.0167, line.note.c_str());
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace tsl_bench
