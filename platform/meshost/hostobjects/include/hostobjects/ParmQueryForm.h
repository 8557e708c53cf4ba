// ParmQueryForm: the window of the host's parameter query: the lot's attributes (lvwAttributes:
// name, value) and its steps (lvwSteps: position, step, rules with the current one marked by
// "*"), closed with cmdClose.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sitestore/LotStore.h"
#include "toolkit/Form.h"

namespace meshost {

class ParmQueryForm final : public toolkit::Form {
 public:
  ParmQueryForm(LotRecord lot, LotStore::Attributes attributes, std::vector<StepRecord> steps);

  // The rules of a step as the list shows them: "A, *B, C" with B current.
  static std::string rulesText(const StepRecord& step);

 protected:
  toolkit::FormStyle Style() const override;
  void CreateControls(QWidget& window) override;

 private:
  LotRecord m_lot;
  LotStore::Attributes m_attributes;
  std::vector<StepRecord> m_steps;
};

}  // namespace meshost
