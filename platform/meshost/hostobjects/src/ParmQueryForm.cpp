#include "hostobjects/ParmQueryForm.h"

#include "toolkit/Controls.h"
#include "toolkit/Events.h"
#include "toolkit/Twips.h"

namespace meshost {

ParmQueryForm::ParmQueryForm(LotRecord lot, LotStore::Attributes attributes, std::vector<StepRecord> steps)
    : toolkit::Form("frmParmQuery"),
      m_lot(std::move(lot)),
      m_attributes(std::move(attributes)),
      m_steps(std::move(steps)) {}

std::string ParmQueryForm::rulesText(const StepRecord& step) {
  std::string text;
  for (std::size_t i = 0; i < step.rules.size(); ++i) {
    if (i) text += ", ";
    if (static_cast<std::int32_t>(i) == step.ruleIndex) text += '*';
    text += step.rules[i];
  }
  return text;
}

toolkit::FormStyle ParmQueryForm::Style() const {
  return {.clientWidth = 7200,
          .clientHeight = 6600,
          .controlBox = true,
          .placement = toolkit::FormStyle::Placement::CenterOwner};
}

void ParmQueryForm::CreateControls(QWidget& window) {
  SetCaption("Parameters - " + m_lot.lotId + " (" + m_lot.status + ")");
  auto* attributes = new toolkit::ListView(&window, "lvwAttributes");
  toolkit::place(*attributes, 120, 120, 6960, 2760);
  attributes->AddColumn("Attribute", 2400);
  attributes->AddColumn("Value", 4400);
  for (const auto& [name, value] : m_attributes) attributes->SetSubItem(attributes->AddRow(name), 1, value);

  auto* steps = new toolkit::ListView(&window, "lvwSteps");
  toolkit::place(*steps, 120, 3000, 6960, 2880);
  steps->AddColumn("#", 600);
  steps->AddColumn("Step", 2200);
  steps->AddColumn("Rules", 4000);
  for (std::size_t i = 0; i < m_steps.size(); ++i) {
    const std::string mark = static_cast<std::int32_t>(i + 1) == m_lot.stepSelector ? "*" : "";
    const std::int32_t row = steps->AddRow(mark + std::to_string(i + 1));
    steps->SetSubItem(row, 1, m_steps[i].name);
    steps->SetSubItem(row, 2, rulesText(m_steps[i]));
  }

  auto* close = new toolkit::CommandButton(&window, "cmdClose");
  close->SetCaption("Close");
  toolkit::place(*close, 5880, 6060, 1200, 420);
  toolkit::onEvent(close, &QToolButton::clicked, [this] { Hide(); });
}

}  // namespace meshost
