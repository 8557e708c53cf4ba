#include "cancellations/SiteLotStatus.h"

#include <optional>

#include "cancelscrap/LotStatusLetters.h"
#include "cancelscrap/Statements.h"

namespace meshost {

namespace {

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
  if (lot->status == "Terminated") return cancelscrap::TerminatedLetter;
  if (lot->status == "Finished") return cancelscrap::FinishedLetter;
  if (lot->status == "Hold" || lot->status == "Active") {
    const bool hold = lot->status == "Hold";
    if (!hold && store.attribute(lotId, cancelscrap::LotScrapAttribute) == cancelscrap::Scrapped)
      return cancelscrap::ScrappedLetter;
    const std::optional<std::string> rule = currentRule(store, *lot);
    return rule ? cancelscrap::letterForRule(*rule, hold) : std::string();
  }
  return store.attribute(lotId, "ShipFlag") == "Y" ? cancelscrap::ShippedLetter : "";
}

}  // namespace meshost
