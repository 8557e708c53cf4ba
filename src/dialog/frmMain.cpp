// frmMain: layout and the dialog's own procedures.
#include "dialog/frmMain.h"

#include <QFont>
#include <QPalette>

#include "diagnostics/TracedProcedure.h"
#include "rule/ModuleReferences.h"
#include "toolkit/Events.h"
#include "toolkit/Twips.h"

using diagnostics::TracedProcedure;

namespace {
constexpr const char* Module = "frmMain";
}

frmMain::frmMain() : toolkit::Form("frmMain") {}

com::HResult frmMain::QueryInterface(const com::Guid& id, void** out) noexcept {
  if (out && id == iid) {
    *out = this;
    AddRef();
    return com::S_OK;
  }
  return toolkit::Form::QueryInterface(id, out);
}

toolkit::FormStyle frmMain::Style() const {
  toolkit::FormStyle style;
  style.clientWidth = 11505;
  style.clientHeight = 5520;
  style.controlBox = false;
  style.placement = toolkit::FormStyle::Placement::CenterScreen;
  return style;
}

void frmMain::CreateControls(QWidget& window) {
  using namespace toolkit;

  fraLotBasic = new Frame(&window, "fraLotBasic");
  place(*fraLotBasic, 120, 0, 11220, 3330);
  fraLotBasic->SetCaption("Frame1");

  fraReason = new Frame(&window, "fraReason");
  place(*fraReason, 120, 3360, 8325, 1665);

  lblReasonCode = new Label(fraReason.get(), "lblReasonCode", "ReasonCode");
  place(*lblReasonCode, 285, 240, 810, 180);
  lblReasonCode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QPalette red = lblReasonCode->palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  lblReasonCode->setPalette(red);
  lblReasonCode->SetAutoSize(true);
  lblReasonCode->SetCaption("原因代码: ");

  cboReasonCode = new ComboBox(fraReason.get(), "cboReasonCode");
  place(*cboReasonCode, 1185, 180, 3255, 300);

  cmdReasonCode = new CommandButton(fraReason.get(), "cmdReasonCode");
  place(*cmdReasonCode, 4470, 165, 450, 315);
  cmdReasonCode->SetCaption("...");

  auto descriptionLabel = [&](const char* name, const char* tag, int top, const char* caption) {
    auto* label = new Label(fraReason.get(), name, tag);
    place(*label, 285, top, 765, 180);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->SetAutoSize(true);
    label->SetCaption(caption);
    return label;
  };
  auto lockedBox = [&](const char* name, int top) {
    auto* box = new TextBox(fraReason.get(), name);
    place(*box, 1185, top, 5475, 300);
    box->SetLocked(true);
    return box;
  };
  lblChinaDesc = descriptionLabel("lblChinaDesc", "ChinaDesc", 540, "中文说明:");
  txtChinaDesc = lockedBox("txtChinaDesc", 480);
  lblEngDesc = descriptionLabel("lblEngDesc", "EngDesc", 855, "英文说明:");
  txtEngDesc = lockedBox("txtEngDesc", 795);
  lblComments = descriptionLabel("lblComments", "Comments", 1170, "备注说明:");
  txtComments = new TextBox(fraReason.get(), "txtComments", TextBox::Lines::Multi);
  place(*txtComments, 1185, 1110, 7020, 510);
  txtComments->SetMaxLength(255);

  fraAction = new Frame(&window, "fraAction");
  place(*fraAction, 8520, 4080, 2955, 975);
  cmdLanguage = new CommandButton(fraAction.get(), "cmdLanguage", "ChangeLanguage");
  place(*cmdLanguage, 105, 255, 735, 615);
  cmdLanguage->SetCaption("English");
  cmdOK = new CommandButton(fraAction.get(), "cmdOK", "OK");
  place(*cmdOK, 1275, 255, 735, 615);
  cmdOK->SetCaption("确定");
  cmdCancel = new CommandButton(fraAction.get(), "cmdCancel", "Cancel");
  place(*cmdCancel, 2115, 255, 735, 615);
  cmdCancel->SetCaption("取消");

  stbMain = new StatusBar(&window, "stbMain");
  place(*stbMain, 0, 5145, 11505, 375);

  onEvent(cmdOK.get(), &CommandButton::clicked, [this] { cmdOK_Click(); });
  onEvent(cmdCancel.get(), &CommandButton::clicked, [this] { cmdCancel_Click(); });
}

bool frmMain::Init() {
  bool result = false;
  TracedProcedure proc(Module, "Init");  // (10), (20)
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(230);
    result = true;
  } catch (...) {
    proc.Fail();
  }
  proc.at(240);
  proc.LogEnd();
  proc.at(250);
  if (proc.Failed()) {
    proc.at(260);
    result = false;
  }
  return result;
}

// The panel's item-changed event: the dialog only traces it; the rule answers it.
void frmMain::moBasicInfo_ItemChanged(const std::string&, std::int32_t, bool&) {
  TracedProcedure proc(Module, "moBasicInfo_ItemChanged");  // (10), (20)
  try {
    proc.at(30);
    proc.LogStart();
  } catch (...) {
    proc.Fail();
  }
  proc.at(50);
  proc.LogEnd();
}
