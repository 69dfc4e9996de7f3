// A console reporter that also keeps each run's rate, so a benchmark program can
// print its measured things beside their references at the end of the run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) m_rates[run.benchmark_name()] = it->second.value;
      for (const auto& c : run.counters) m_counters[run.benchmark_name() + ":" + c.first] = c.second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Rate(const std::string& name) const {
    auto it = m_rates.find(name);
    return it == m_rates.end() ? 0.0 : it->second;
  }
  double Counter(const std::string& name, const std::string& counter) const {
    auto it = m_counters.find(name + ":" + counter);
    return it == m_counters.end() ? 0.0 : it->second;
  }
  // "measured: X MiB/s   reference: Y MiB/s   ratio R (goal >= G)"
  void PrintRatio(const std::string& what, const std::string& measured, const std::string& reference,
                  double goal) const {
    const double m = Rate(measured), r = Rate(reference);
    std::printf("%-34s %10.1f MiB/s   beside %-24s %10.1f MiB/s   ratio %.2f", what.c_str(), m / 1048576.0,
                reference.c_str(), r / 1048576.0, r > 0 ? m / r : 0.0);
    if (goal > 0) std::printf(" (goal >= %.2f)", goal);
    std::printf("\n");
  }

 private:
  std::map<std::string, double> m_rates;
  std::map<std::string, double> m_counters;
};

}  // namespace benchratio
