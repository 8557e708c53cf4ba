// ReasonTestForm: a small window holding the dialog's reason controls, cboReasonCode with the two
// description boxes, wired as the dialog wires them: picking an entry shows its descriptions.
#pragma once

#include "toolkit/Control.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"

namespace reasons_test {

class ReasonTestForm final : public toolkit::Form {
 public:
  ReasonTestForm();

  toolkit::Control<toolkit::ComboBox> cboReasonCode;
  toolkit::Control<toolkit::TextBox> txtChinaDesc;
  toolkit::Control<toolkit::TextBox> txtEngDesc;

  // Times the combo's Click ran.
  int clicks = 0;

 protected:
  toolkit::FormStyle Style() const override;
  void CreateControls(QWidget& window) override;

 private:
  void cboReasonCode_Click();
};

}  // namespace reasons_test
