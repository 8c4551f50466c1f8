#pragma once
// A benchmark measured against its baseline in the same run: every iteration
// times the work and the baseline one after the other, so that a machine
// busy with other work slows both alike. The reported time is the work's
// (manual time); the counters give the baseline's fastest run and the
// ratio of the fastest runs, the figure least disturbed by other load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

class BaselineRatio {
public:
    // Runs f and returns its seconds.
    template <class F>
    static double Seconds(F&& f)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The whole benchmark for work that needs nothing between the runs.
    template <class Base, class Work>
    static void Measure(benchmark::State& state, Base&& base, Work&& work)
    {
        BaselineRatio ratio;
        for (auto _ : state) {
            ratio.Base(Seconds(base));
            ratio.Work(state, Seconds(work));
        }
        ratio.Report(state);
    }

    void Work(benchmark::State& state, double seconds)
    {
        m_work.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    void Base(double seconds) { m_base.push_back(seconds); }

    // Sets the counters "base_ms" (fastest baseline), "work_ms" (fastest
    // work) and "ratio" (work over baseline, fastest of each).
    void Report(benchmark::State& state) const
    {
        if (m_work.empty() || m_base.empty())
            return;
        const double work = *std::min_element(m_work.begin(), m_work.end());
        const double base = *std::min_element(m_base.begin(), m_base.end());
        state.counters["work_ms"] = work * 1000;
        state.counters["base_ms"] = base * 1000;
        state.counters["ratio"] = base > 0 ? work / base : 0;
    }

private:
    std::vector<double> m_work;
    std::vector<double> m_base;
};
