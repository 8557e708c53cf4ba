/*
 * Builds the two forms that the toolkit tests drive, with handlers that leave visible traces of
 * what happened to them. The main form opens the chooser modally from a button's handler, waits
 * for it to hide, and copies its result. Counters and result strings are public members, so a test
 * can compare them after the form has closed. Positions are in twips and relative to the parent,
 * either the window or the frame.
 */
#include "TestForms.h"

#include <QPixmap>

#include "toolkit/Events.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Twips.h"

namespace toolkit::test {

void ChooserForm::CreateControls(QWidget& window) {
  lvwChoice = new ListView(&window, "lvwChoice");
  place(*lvwChoice, 30, 30, 4440, 2400);
  lvwChoice->AddColumn("Code", 1500);
  for (const char* code : {"X1", "X2", "X3"}) lvwChoice->AddRow(code);
  cmdTake = new CommandButton(&window, "cmdTake", "Take");
  cmdTake->SetCaption("Take");
  place(*cmdTake, 3540, 2500, 915, 435);
  // Shared by the button and the double-click, so both ways of choosing behave alike.
  auto take = [this] {
    const std::int32_t row = lvwChoice->SelectedRow();
    // A negative row means no selection; returning without Hide keeps the chooser open for another
    // try.
    if (row < 0) {
      msgBox("Nothing chosen", MsgBox::Information, "Chooser");
      return;
    }
    // Stored before Hide, because hiding ends the opener's ShowModal and the opener then reads it.
    chosen = lvwChoice->RowText(row);
    Hide();
  };
  onEvent(cmdTake.get(), &CommandButton::clicked, take);
  onEvent(lvwChoice.get(), &ListView::DblClick, take);
}

void MainForm::CreateControls(QWidget& window) {
  fraBox = new Frame(&window, "fraBox");
  fraBox->SetCaption("Box");
  place(*fraBox, 120, 0, 8700, 3300);

  lblName = new Label(fraBox.get(), "lblName", "Name");
  place(*lblName, 285, 240, 810, 180);
  lblName->SetAutoSize(true);
  lblName->SetCaption("原因代码: ");

  txtLine = new TextBox(fraBox.get(), "txtLine");
  place(*txtLine, 1185, 180, 3255, 300);
  txtLine->SetMaxLength(255);

  txtComment = new TextBox(fraBox.get(), "txtComment", TextBox::Lines::Multi);
  place(*txtComment, 1185, 1110, 7020, 510);
  txtComment->SetMaxLength(255);

  txtLocked = new TextBox(fraBox.get(), "txtLocked");
  place(*txtLocked, 1185, 1700, 3255, 300);
  txtLocked->SetText("fixed");
  txtLocked->SetLocked(true);

  cboCode = new ComboBox(fraBox.get(), "cboCode");
  place(*cboCode, 1185, 2100, 3255, 300);
  for (const char* code : {"A", "B", "C"}) cboCode->AddItem(code);
  onEvent(cboCode.get(), &ComboBox::Click, [this] { ++codeClicks; });

  lvwRows = new ListView(fraBox.get(), "lvwRows", "rows");
  place(*lvwRows, 4600, 180, 3900, 1800);
  lvwRows->AddColumn("Code", 1200);
  lvwRows->AddColumn("Text", 2000);
  for (const char* code : {"r1", "r2", "r3"}) {
    // The code fills column 0, so sub-item 1 is the "Text" column: r3 gets "text of r3".
    const std::int32_t row = lvwRows->AddRow(code);
    lvwRows->SetSubItem(row, 1, std::string("text of ") + code);
  }
  onEvent(lvwRows.get(), &ListView::DblClick, [this] { ++rowDblClicks; });

  cmdOK = new CommandButton(&window, "cmdOK", "OK");
  cmdOK->SetCaption("确定");
  QPixmap picture(22, 20);
  picture.fill(Qt::darkGreen);
  cmdOK->SetPicture(picture);
  place(*cmdOK, 6000, 3400, 735, 615);
  onEvent(cmdOK.get(), &CommandButton::clicked, [this] {
    // Blocks until the box is answered, so the form stays open behind it.
    msgBox("Saved " + txtLine->Text() + "\r\n已保存", MsgBox::Information, "Test");
    Hide();
    // Counted last, so that a handler still waiting in its message box is not included.
    ++handlersReturned;
  });

  cmdCancel = new CommandButton(&window, "cmdCancel", "Cancel");
  cmdCancel->SetCaption("取消");
  place(*cmdCancel, 6840, 3400, 735, 615);
  onEvent(cmdCancel.get(), &CommandButton::clicked, [this] { Hide(); });

  cmdMore = new CommandButton(&window, "cmdMore");
  cmdMore->SetCaption("...");
  place(*cmdMore, 4470, 3400, 450, 315);
  onEvent(cmdMore.get(), &CommandButton::clicked, [this] {
    auto chooser = com::make<ChooserForm>();
    chooser->ShowModal();
    // Read before Unload, once the modal loop is over. A chooser closed without a choice gives an
    // empty string, which replaces an earlier result.
    chosen = chooser->chosen;
    chooser->Unload();
    ++handlersReturned;
  });

  cmdUnload = new CommandButton(&window, "cmdUnload");
  cmdUnload->SetCaption("Unload");
  place(*cmdUnload, 3000, 3400, 900, 315);
  onEvent(cmdUnload.get(), &CommandButton::clicked, [this] { Unload(); });

  stbMain = new StatusBar(&window, "stbMain");
  // Sits along the bottom edge over the full width: with the default height of 5400 its top is at
  // 5025.
  place(*stbMain, 0, Style().clientHeight - 375, Style().clientWidth, 375);
}

}  // namespace toolkit::test
