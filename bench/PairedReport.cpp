/*
 * Prints benchmark results as the console reporter does and keeps one real time per benchmark,
 * which a program looks up by name after the run and formats into table rows.
 */
#include "PairedReport.h"

#include <cstdio>

namespace bench {

void PairedReport::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    // With repetitions only the median is kept; the single repetitions, the mean and the spread
    // are skipped.
    if (!median && !single) continue;
    // Built without suffixes such as /iterations:1, so the key is plainly ChooserShown/100000.
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
    m_ms[name] = seconds * 1000.0;
  }
}

double PairedReport::ms(const std::string& name) const {
  const auto found = m_ms.find(name);
  return found == m_ms.end() ? -1.0 : found->second;
}

void printRow(const std::string& what, const std::string& figure, const std::string& goal,
              const std::string& detail) {
  std::printf("| %s | %s | %s | %s |\n", what.c_str(), figure.c_str(), goal.c_str(), detail.c_str());
  std::fflush(stdout);
}

std::string ratio(double project, double floor) {
  // A benchmark that did not run comes in as -1; 130 over 100 gives 1.30x.
  if (project < 0 || floor <= 0) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", project / floor);
  return text;
}

std::string milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

}  // namespace bench
