// frmMain: layout and the dialog's own procedures.
#include "dialog/frmMain.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStringList>

#include "ado/Recordset.h"
#include "diagnostics/AppInfo.h"
#include "diagnostics/TracedProcedure.h"
#include "dialog/ButtonPictures.h"
#include "module/ModuleReferences.h"
#include "toolkit/Events.h"
#include "toolkit/Fonts.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Twips.h"

using diagnostics::TracedProcedure;

namespace {
constexpr const char* Module = "frmMain";

// System colour 11, the inactive window border: light grey in the standard scheme.
const QColor InactiveBorder(212, 208, 200);

// A control given the colour it already shows keeps the palette it inherits: a palette of its own
// is new with every dialog, and the style keys the pictures it keeps (the comments box's scroll bar,
// say) by palette, so a long-running host would keep a new set for every dialog it showed.
void setBackground(QWidget& control, const QColor& colour) {
  if (control.palette().color(QPalette::Base) == colour) return;
  QPalette palette = control.palette();
  palette.setColor(QPalette::Base, colour);
  control.setPalette(palette);
}

// "Arial Unicode MS" 14.25 pt in character set 136 (Big5). Where that family is not installed, Qt
// falls back to the next family listed: one for traditional Chinese, then the forms' Chinese one.
// Qt's font cache keeps the names after the dialog is gone, and the module may be unloaded: the
// names own their characters (never a QStringLiteral, whose characters lie in the module).
QFont reasonButtonFont(const QFont& base) {
  QStringList families{QString::fromLatin1("Arial Unicode MS")};
  const QStringList big5 = QFontDatabase::families(QFontDatabase::TraditionalChinese);
  if (!big5.isEmpty()) families << big5.front();
  const std::string chinese = toolkit::chineseFontFamily();
  if (!chinese.empty()) families << QString::fromStdString(chinese);
  QFont font = base;
  font.setFamilies(families);
  font.setPointSizeF(14.25);
  return font;
}

void showRefusal(const std::string& english, const std::string& chinese) {
  toolkit::msgBox(english + "\r\n" + chinese, toolkit::MsgBox::Information | toolkit::MsgBox::OkOnly,
                  std::string(App::Title));
}
}  // namespace
frmMain::frmMain() : FormOf("frmMain") {}

toolkit::FormStyle frmMain::Style() const {
  return {.clientWidth = 11505,
          .clientHeight = 5520,
          .controlBox = false,
          .placement = toolkit::FormStyle::Placement::CenterScreen};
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
  cmdReasonCode->setFont(reasonButtonFont(cmdReasonCode->font()));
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
    setBackground(*box, InactiveBorder);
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
  // System colour 9, the window background.
  setBackground(*txtComments, QApplication::palette().color(QPalette::Base));

  fraAction = new Frame(&window, "fraAction");
  place(*fraAction, 8520, 4080, 2955, 975);
  cmdLanguage = new CommandButton(fraAction.get(), "cmdLanguage", "ChangeLanguage");
  place(*cmdLanguage, 105, 255, 735, 615);
  cmdLanguage->SetCaption("English");
  cmdOK = new CommandButton(fraAction.get(), "cmdOK", "OK");
  place(*cmdOK, 1275, 255, 735, 615);
  cmdOK->SetCaption("确定");
  cmdOK->SetPicture(dialog::okPicture());
  cmdCancel = new CommandButton(fraAction.get(), "cmdCancel", "Cancel");
  place(*cmdCancel, 2115, 255, 735, 615);
  cmdCancel->SetCaption("取消");
  cmdCancel->SetPicture(dialog::cancelPicture());

  stbMain = new StatusBar(&window, "stbMain");
  place(*stbMain, 0, 5145, 11505, 375);

  onEvent(cboReasonCode.get(), &ComboBox::Click, [this] { cboReasonCode_Click(); });
  onEvent(cmdReasonCode.get(), &CommandButton::clicked, [this] { cmdReasonCode_Click(); });
  onEvent(cmdOK.get(), &CommandButton::clicked, [this] { cmdOK_Click(); });
  onEvent(cmdCancel.get(), &CommandButton::clicked, [this] { cmdCancel_Click(); });
}

// Returns at once, with no completion line, when it refuses the lot (statements 70, 140, 190).
bool frmMain::Init() {
  bool result = false;
  TracedProcedure proc(Module, "Init");  // (10), (20)
  std::string sQuery;
  com::Ref<ado::Recordset> rsLot;
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    mGetReasonCode();
    proc.at(50);
    if (!gFWObjects->SelectedLot()) {
      proc.at(60);
      showRefusal("Please Select Lot Object!!", "请先在视窗选择货批再执行功能选项!!");
      proc.at(70);
      return false;
    }
    proc.at(100);
    const std::string sLotId = gFWObjects->SelectedLot()->LotId();
    sQuery = "SELECT LOT_SCRAP FROM LOTBROWSER WHERE LOTID = ?";
    proc.at(110);
    rsLot = gMesDb->OpenRecordset(sQuery, {sLotId});
    proc.at(120);
    // Only the text "N" refuses; any other value, NULL included, passes.
    if (rsLot->Field("LOT_SCRAP") == ado::Variant("N")) {
      proc.at(130);
      showRefusal("The lot is not scraped!!", "未执行过报废!!");
      proc.at(140);
      return false;
    }
    proc.at(170);
    if (gFWObjects->SelectedLot()->Status() != "Active") {
      proc.at(180);
      showRefusal("The lot's Status is not active!!", "状态不是Active不可以执行取消报废!!");
      proc.at(190);
      return false;
    }
    proc.at(220);
    rsLot = nullptr;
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
