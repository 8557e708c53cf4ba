#include "PairedReport.h"

#include <algorithm>
#include <cstdio>

namespace bench {

void PairedReport::ReportRuns(const std::vector<Run>& runs) {
  std::vector<Run> shown;
  for (const Run& run : runs) {
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    const double ms = run.real_accumulated_time / static_cast<double>(run.iterations) * 1000.0;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    if (run.run_type == Run::RT_Iteration && run.repetitions > 1) m_repetitions[name].push_back(ms);
    if (median || single) m_ms[name] = ms;
    if (run.run_type == Run::RT_Aggregate || single) shown.push_back(run);
  }
  if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

double PairedReport::ms(const std::string& name) const {
  const auto found = m_ms.find(name);
  return found == m_ms.end() ? -1.0 : found->second;
}

std::pair<double, double> PairedReport::quartiles(const std::string& project, const std::string& floor,
                                                  double (*combine)(double, double)) const {
  const auto p = m_repetitions.find(project);
  const auto f = m_repetitions.find(floor);
  if (p == m_repetitions.end() || f == m_repetitions.end()) return {-1.0, -1.0};
  std::vector<double> values;
  for (std::size_t k = 0; k < p->second.size() && k < f->second.size(); ++k) {
    if (combine)
      values.push_back(combine(p->second[k], f->second[k]));
    else if (f->second[k] > 0)
      values.push_back(p->second[k] / f->second[k]);
  }
  return {quantile(values, 0.25), quantile(values, 0.75)};
}

std::string PairedReport::spread(const std::string& project, const std::string& floor) const {
  const auto [low, high] = quartiles(project, floor);
  if (low < 0) return {};
  const auto pairs = std::min(m_repetitions.at(project).size(), m_repetitions.at(floor).size());
  return "ratios " + ratio(low, 1.0) + " to " + ratio(high, 1.0) + " (quartiles of " + std::to_string(pairs) +
         " repeats)";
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

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return -1.0;
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(at);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

}  // namespace bench
