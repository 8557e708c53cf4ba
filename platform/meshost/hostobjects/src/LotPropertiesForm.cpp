#include "hostobjects/LotPropertiesForm.h"

#include "toolkit/Controls.h"
#include "toolkit/Events.h"
#include "toolkit/Twips.h"

namespace meshost {

LotPropertiesForm::LotPropertiesForm(std::string lotId, Attributes attributes)
    : toolkit::Form("frmLotProperties"), m_lotId(std::move(lotId)), m_attributes(std::move(attributes)) {}

toolkit::FormStyle LotPropertiesForm::Style() const {
  return {.clientWidth = 6000,
          .clientHeight = 4800,
          .controlBox = true,
          .placement = toolkit::FormStyle::Placement::CenterOwner};
}

void LotPropertiesForm::CreateControls(QWidget& window) {
  SetCaption("Lot Properties - " + m_lotId);
  auto* list = new toolkit::ListView(&window, "lvwAttributes");
  toolkit::place(*list, 120, 120, 5760, 3960);
  list->AddColumn("Attribute", 2400);
  list->AddColumn("Value", 3200);
  for (const auto& [name, value] : m_attributes) {
    const std::int32_t row = list->AddRow(name);
    list->SetSubItem(row, 1, value);
  }
  auto* close = new toolkit::CommandButton(&window, "cmdClose");
  close->SetCaption("Close");
  toolkit::place(*close, 4680, 4200, 1200, 420);
  toolkit::onEvent(close, &QToolButton::clicked, [this] { Hide(); });
}

}  // namespace meshost
