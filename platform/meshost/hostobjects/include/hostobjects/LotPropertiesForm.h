// LotPropertiesForm: the host's built-in lot-properties window, shown by ExecuteRule
// "OV_LotProperties" when the INI configures no rule of that name. Lists the lot's attributes
// (lvwAttributes: name, value) and closes with cmdClose.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "toolkit/Form.h"

namespace meshost {

class LotPropertiesForm final : public toolkit::Form {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;

  LotPropertiesForm(std::string lotId, Attributes attributes);

 protected:
  toolkit::FormStyle Style() const override;
  void CreateControls(QWidget& window) override;

 private:
  std::string m_lotId;
  Attributes m_attributes;
};

}  // namespace meshost
