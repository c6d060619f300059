// Console reporter shared by the benchmarks: prints the usual table and keeps one time per
// benchmark function (the mean of repetitions when there are any, else the single run), so that
// main() can print ratios between them once every benchmark has run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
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

} // namespace tsl_bench
