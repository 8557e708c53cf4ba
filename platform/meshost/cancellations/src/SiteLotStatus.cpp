#include "cancellations/SiteLotStatus.h"

#include <optional>

namespace meshost {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string letterForRule(const std::string& rule, bool hold) {
  if (endsWith(rule, "MoveIn")) return hold ? "w" : "W";
  if (endsWith(rule, "MoveOut")) return hold ? "r" : "R";
  if (rule == "OV_InStepCheck") return hold ? "w" : "W";
  return hold ? "q" : "Q";
}

std::optional<std::string> currentRule(const LotStore& store, const LotRecord& lot) {
  const std::vector<StepRecord> steps = store.steps(lot.lotId);
  const std::size_t position = lot.stepSelector == 0 ? 1 : static_cast<std::size_t>(lot.stepSelector);
  if (position > steps.size()) return std::nullopt;
  const StepRecord& step = steps[position - 1];
  if (step.ruleIndex < 0 || static_cast<std::size_t>(step.ruleIndex) >= step.rules.size())
    return std::nullopt;
  return step.rules[step.ruleIndex];
}

}  // namespace

std::string deriveSiteLotStatus(const LotStore& store, const std::string& lotId) {
  const std::optional<LotRecord> lot = store.findLot(lotId);
  if (!lot) return {};
  if (lot->status == "Terminated") return "C";
  if (lot->status == "Finished") return "Z";
  if (lot->status == "Hold" || lot->status == "Active") {
    const bool hold = lot->status == "Hold";
    if (!hold && store.attribute(lotId, "Lot_Scrap") == "Y") return "P";
    const std::optional<std::string> rule = currentRule(store, *lot);
    return rule ? letterForRule(*rule, hold) : std::string();
  }
  return store.attribute(lotId, "ShipFlag") == "Y" ? "F" : "";
}

}  // namespace meshost
