// A console reporter that also keeps what each run measured (real and CPU time
// per iteration, bytes per second, the user counters), so that a benchmark
// program can print its measured things beside their references, each with its
// goal, at the end of the same run.
//
// Threads: the library reports on the thread that runs the benchmarks, and the
// program prints from that thread after RunSpecifiedBenchmarks; no lock.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

// What a ratio compares. A time per iteration is better lower, so its goal is
// an upper bound on measured / reference; a rate is better higher, so its goal
// is a lower bound.
enum class Measure { kRealTime, kCpuTime, kRate };

class Reporter : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal: piped or saved output stays plain text.
  Reporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) Keep(run);
    ConsoleReporter::ReportRuns(runs);
  }

  // A benchmark is named by its function name and arguments ("BM_Encode/1024",
  // "Decoder/h264"), without the suffixes for iterations, repetitions, real or
  // process time and threads. What did not run, or failed, reads as 0.
  double Counter(const std::string& name, const std::string& counter) const {
    const Result* result = Find(name);
    if (!result) return 0;
    auto it = result->counters.find(counter);
    return it == result->counters.end() ? 0.0 : it->second;
  }

  // How often a benchmark ran: its repetitions and the iterations of one (0 when it did not run).
  int Runs(const std::string& name) const {
    const Result* result = Find(name);
    return result ? result->runs : 0;
  }
  int64_t Iterations(const std::string& name) const {
    const Result* result = Find(name);
    return result ? result->iterations : 0;
  }

  // One line: what, the measured benchmark's value, the reference's, the ratio
  // measured / reference, and the goal with met or missed ("no goal" for a
  // goal of 0).
  void PrintRatio(const std::string& what, const std::string& measured, const std::string& reference,
                  Measure measure, double goal) {
    const Result* m = Find(measured);
    const Result* r = Find(reference);
    if (!m || !r) {
      PrintMissing(what, m ? reference : measured);
      return;
    }
    const double scale = measure == Measure::kRate ? 1.0 / 1048576.0 : benchmark::GetTimeUnitMultiplier(m->unit);
    const std::string unit = measure == Measure::kRate ? "MiB/s"
                             : measure == Measure::kCpuTime ? std::string(benchmark::GetTimeUnitString(m->unit)) + " CPU"
                                                            : benchmark::GetTimeUnitString(m->unit);
    PrintLine(what, m->Value(measure) * scale, reference, r->Value(measure) * scale, unit,
              measure == Measure::kRate ? 1 : 3, goal, measure == Measure::kRate);
  }

  // The same for real times, beside the reference's time plus an allowance
  // the reference cannot show (the wait for a fixed-rate loop's next frame,
  // say), which the line names after the reference.
  void PrintRatioPlus(const std::string& what, const std::string& measured, const std::string& reference,
                      double allowanceSeconds, const std::string& allowance, double goal) {
    const Result* m = Find(measured);
    const Result* r = Find(reference);
    if (!m || !r) {
      PrintMissing(what, m ? reference : measured);
      return;
    }
    const double scale = benchmark::GetTimeUnitMultiplier(m->unit);
    PrintLine(what, m->realSeconds * scale, reference + " + " + allowance,
              (r->realSeconds + allowanceSeconds) * scale, benchmark::GetTimeUnitString(m->unit), 3, goal, false);
  }

  // The same for two user counters (better lower, unless higher_better), in
  // the unit the benchmarks counted them in.
  void PrintCounterRatio(const std::string& what, const std::string& measured, const std::string& counter,
                         const std::string& reference, const std::string& ref_counter, const std::string& unit,
                         double goal, bool higher_better = false) {
    const Result* m = Find(measured);
    const Result* r = Find(reference);
    if (!m || !r || !m->counters.count(counter) || !r->counters.count(ref_counter)) {
      PrintMissing(what, m && m->counters.count(counter) ? reference : measured);
      return;
    }
    PrintLine(what, m->counters.at(counter), reference + " " + ref_counter, r->counters.at(ref_counter), unit, -1, goal,
              higher_better);
  }

  // Every ratio line starts with this word, so that a script can pick them out.
  static constexpr const char* kRatioMark = "ratio:";

 private:
  // Times in seconds per iteration, whatever unit the run reported in.
  struct Result {
    double realSeconds = 0;
    double cpuSeconds = 0;
    double bytesPerSecond = 0;
    benchmark::TimeUnit unit = benchmark::kNanosecond;
    std::map<std::string, double> counters;
    int64_t iterations = 0;  // of one run
    int runs = 0;            // repetitions

    double Value(Measure measure) const {
      if (measure == Measure::kRealTime) return realSeconds;
      return measure == Measure::kCpuTime ? cpuSeconds : bytesPerSecond;
    }
  };

  void PrintMissing(const std::string& what, const std::string& name) {
    Separate();
    std::printf("%s %-44s not measured (%s did not run)\n", kRatioMark, what.c_str(), name.c_str());
  }

  void PrintLine(const std::string& what, double mv, const std::string& reference, double rv, const std::string& unit,
                 int digits, double goal, bool higher_better) {
    Separate();
    const double ratio = rv > 0 ? mv / rv : 0.0;
    // Fixed digits for times and rates, four significant ones (digits < 0) for counters of any size.
    const std::string m_text = Number(mv, digits), r_text = Number(rv, digits);
    std::printf("%s %-44s %10s %-6s  beside %-24s %10s %-6s  ratio %.3f", kRatioMark, what.c_str(), m_text.c_str(),
                unit.c_str(), reference.c_str(), r_text.c_str(), unit.c_str(), ratio);
    if (goal > 0) {
      const bool met = higher_better ? ratio >= goal : ratio <= goal;
      std::printf(" (goal %s %g: %s)\n", higher_better ? ">=" : "<=", goal, met ? "met" : "missed");
    } else {
      std::printf(" (no goal)\n");
    }
  }

  static std::string Number(double value, int digits) {
    char text[32];
    if (digits < 0)
      std::snprintf(text, sizeof text, "%.4g", value);
    else
      std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
  }

  void Separate() {
    if (!m_printed) std::printf("\n");
    m_printed = true;
  }

  void Keep(const Run& run) {
    // With repetitions the median stands for the benchmark (one disturbed
    // repetition does not move it); it is reported after the repetitions, so
    // it replaces them.
    const bool aggregate = !run.aggregate_name.empty();
    if (run.error_occurred || (aggregate && run.aggregate_name != "median")) return;
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    Result& result = m_results[name];
    result.iterations = run.iterations;
    result.runs = aggregate ? static_cast<int>(run.repetitions) : 1;
    const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
    result.realSeconds = run.GetAdjustedRealTime() / perSecond;
    result.cpuSeconds = run.GetAdjustedCPUTime() / perSecond;
    result.unit = run.time_unit;
    result.counters.clear();
    for (const auto& c : run.counters) result.counters[c.first] = c.second.value;
    auto rate = run.counters.find("bytes_per_second");
    result.bytesPerSecond = rate == run.counters.end() ? 0.0 : rate->second.value;
  }

  const Result* Find(const std::string& name) const {
    auto it = m_results.find(name);
    return it == m_results.end() ? nullptr : &it->second;
  }

  std::map<std::string, Result> m_results;
  bool m_printed = false;
};

// The main of a benchmark program: runs the benchmarks the command line
// selects through a Reporter, then print(reporter) adds the lines that set
// them beside their references.
inline int RunAndPrint(int argc, char** argv, void (*print)(Reporter& reporter)) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchratio
