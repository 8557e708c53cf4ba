// frmReasonCode: the reason chooser, a small modal window listing the loaded reason codes with
// their Chinese and English descriptions and customer flag side by side.
//
// ShowReasonDetail creates, loads, fills (Init), shows and unloads it; OK with a selected row sets
// SelectResult and hides it, Cancel hides it with SelectResult false. It has no control box, no
// default or cancel button, and Esc does not close it.
#pragma once

#include <string>

#include "ado/Recordset.h"
#include "com/Guid.h"
#include "com/Ref.h"
#include "toolkit/Control.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"

class frmReasonCode final : public toolkit::FormOf<frmReasonCode> {
 public:
  static constexpr com::Guid iid = com::Guid::of("{6E1B7C3A-2F49-4D8E-A5B0-91C47D2E8F13}");

  frmReasonCode();
  // Answers for frmReasonCode itself too, so a reference handed back by the caption translator can
  // be taken back as the chooser.

  bool SelectResult() const noexcept { return mbSelectResult; }
  // The selected row's code and descriptions, or empty texts when no row is selected.
  std::string ReasonCode() const;
  std::string ChineseDescription() const;
  std::string EnglishDescription() const;
  // Fills the list from the record set and preselects the first row whose code equals sReasonCode.
  // A failure ends it silently, keeping the rows added so far.
  void Init(com::Ref<ado::Recordset> rsReason, const std::string& sReasonCode);

 protected:
  toolkit::FormStyle Style() const override;
  void CreateControls(QWidget& window) override;
  void OnLoad() override;

 private:
  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();
  void lvwReasonCode_DblClick();
  std::string SelectedColumn(std::int32_t column) const;

  toolkit::Control<toolkit::ListView> lvwReasonCode;
  toolkit::Control<toolkit::CommandButton> cmdOK;
  toolkit::Control<toolkit::CommandButton> cmdCancel;
  bool mbSelectResult = false;
};
