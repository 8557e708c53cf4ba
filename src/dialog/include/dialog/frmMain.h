// frmMain: the cancel-scrap dialog, the rule's only window.
//
// RuleInstance creates and loads it in PreExecute and calls Init, whose result decides whether the
// host goes on to Execute; Execute dresses it (lot panel, language button, status bar, caption),
// shows it modally and unloads it once it has hidden itself. The controls are public: the rule
// reaches into the dialog for them. The dialog also receives the lot panel's events while its own
// moBasicInfo holds the panel.
#pragma once

#include <cstdint>
#include <string>

#include "com/Events.h"
#include "host/BasicInfo.h"
#include "toolkit/Control.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"
#include "toolkit/StatusBar.h"

class frmMain final : public toolkit::FormOf<frmMain>, private host::BasicInfoEvents {
 public:
  static constexpr com::Guid iid = com::Guid::of("{1F0B7C3A-6E25-4D4B-8C0E-5A9D3E7F2B61}");

  frmMain();

  // True when the selected lot may have its scrap cancelled.
  bool Init();

  // The lot panel; set by Execute before the dialog is shown and cleared after. The dialog never
  // calls the panel; it only receives its events.
  com::WithEvents<host::BasicInfo> moBasicInfo{static_cast<host::BasicInfoEvents&>(*this)};

  toolkit::Control<toolkit::Frame> fraLotBasic;
  toolkit::Control<toolkit::Frame> fraReason;
  toolkit::Control<toolkit::Label> lblReasonCode;
  toolkit::Control<toolkit::ComboBox> cboReasonCode;
  toolkit::Control<toolkit::CommandButton> cmdReasonCode;
  toolkit::Control<toolkit::Label> lblChinaDesc;
  toolkit::Control<toolkit::TextBox> txtChinaDesc;
  toolkit::Control<toolkit::Label> lblEngDesc;
  toolkit::Control<toolkit::TextBox> txtEngDesc;
  toolkit::Control<toolkit::Label> lblComments;
  toolkit::Control<toolkit::TextBox> txtComments;
  toolkit::Control<toolkit::Frame> fraAction;
  toolkit::Control<toolkit::CommandButton> cmdLanguage;
  toolkit::Control<toolkit::CommandButton> cmdOK;
  toolkit::Control<toolkit::CommandButton> cmdCancel;
  toolkit::Control<toolkit::StatusBar> stbMain;

  // Event handlers.
  void moBasicInfo_ItemChanged(const std::string& sItemName, std::int32_t BasicType, bool& Accept);
  // Shows the two descriptions of the selected reason code; raised on every change of the
  // selected entry, by the operator or by the chooser.
  void cboReasonCode_Click();
  // Opens the reason chooser on the loaded codes; a confirmed code becomes the selected entry.
  void cmdReasonCode_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  toolkit::FormStyle Style() const override;
  void CreateControls(QWidget& window) override;

 private:
  // Fills cboReasonCode with the codes of this rule; Init calls it before any check of the lot.
  void mGetReasonCode();

  // The lot whose Lot_Scrap a press of this dialog set to "N" (statement 190), empty while none
  // has: a further press on that lot runs again although the lot no longer reads as scrapped.
  std::string msCancellingLotId;

  void ItemChanged(const std::string& sItemName, std::int32_t BasicType, bool& Accept) override {
    moBasicInfo_ItemChanged(sItemName, BasicType, Accept);
  }
  void ParameterButtonClicked() override {}
  void PropertyButtonClicked() override {}
};
