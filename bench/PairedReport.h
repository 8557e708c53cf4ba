// Paired figures for Google Benchmark programs: a console reporter that keeps each benchmark's
// median real time (or its single time without repetitions) and the time of every repetition, so
// that a program can print the ratio of a project benchmark to its floor, both timed in the same
// run, as a table row with its spread. The console shows the aggregates only.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class PairedReport : public benchmark::ConsoleReporter {
 public:
  PairedReport() : ConsoleReporter(OO_Tabular) {}  // no colours: the rows are read by scripts
  void ReportRuns(const std::vector<Run>& runs) override;
  // Milliseconds of the benchmark named "Function/arg" (as registered), or -1 when it did not run.
  double ms(const std::string& name) const;
  // The spread of the ratio across repetitions: the k-th repetition of the project against the
  // k-th of the floor, for every k, as "ratios 0.70x to 0.79x (quartiles of 9)"; "" without
  // repetitions.
  std::string spread(const std::string& project, const std::string& floor) const;
  // The quartiles (25th, 75th percentile) of combine(k-th repetition of the project, k-th of the
  // floor) over every k: their ratio by default; {-1, -1} without repetitions.
  std::pair<double, double> quartiles(const std::string& project, const std::string& floor,
                                      double (*combine)(double, double) = nullptr) const;

 private:
  std::map<std::string, double> m_ms;
  std::map<std::string, std::vector<double>> m_repetitions;
};

// "| what | 1.23x | goal | detail |" on stdout.
void printRow(const std::string& what, const std::string& figure, const std::string& goal,
              const std::string& detail);
std::string ratio(double project, double floor);  // "1.23x", or "n/a"
std::string milliseconds(double ms);              // "12.3 ms"
// The value at quantile q (0 to 1) of the values, by linear interpolation; -1 for none.
double quantile(std::vector<double> values, double q);

}  // namespace bench
