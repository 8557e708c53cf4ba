// Paired figures for Google Benchmark programs: a console reporter that keeps each benchmark's
// median real time (or its single time without repetitions), so that a program can print the
// ratio of a project benchmark to its floor, both timed in the same run, as a table row.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace bench {

class PairedReport : public benchmark::ConsoleReporter {
 public:
  PairedReport() : ConsoleReporter(OO_Tabular) {}  // no colours: the rows are read by scripts
  void ReportRuns(const std::vector<Run>& runs) override;
  // Milliseconds of the benchmark named "Function/arg" (as registered), or -1 when it did not run.
  double ms(const std::string& name) const;

 private:
  std::map<std::string, double> m_ms;
};

// "| what | 1.23x | goal | detail |" on stdout.
void printRow(const std::string& what, const std::string& figure, const std::string& goal,
              const std::string& detail);
std::string ratio(double project, double floor);  // "1.23x", or "n/a"
std::string milliseconds(double ms);              // "12.3 ms"

}  // namespace bench
