// The reason chooser: ShowReasonDetail and frmReasonCode on a real catalogue, operated with real
// mouse and key input from inside its modal loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "ReasonCatalogue.h"
#include "ReasonTestForm.h"
#include "com/ComObject.h"
#include "meslib/MesLibrary.h"
#include "module/ModuleReferences.h"
#include "reasons/frmReasonCode.h"
#include "reasons/modMain.h"
#include "toolkit/Controls.h"
#include "toolkit/Twips.h"

namespace reasons_test {
namespace {

using test_support::click;
using test_support::clickRow;
using test_support::control;
using test_support::doubleClickBesideRows;
using test_support::doubleClickRow;
using test_support::ModalScript;
using test_support::SeenMessage;

// Compared whole with the text the box was given, so the CR LF between the two languages is part
// of the expectation.
const std::string kNoSelection = "没有选择原因码…\r\nNo ReasonCode selected...";

toolkit::ListView& reasonList(QWidget& chooser) {
  return *toolkit::as<toolkit::ListView>(&control(chooser, "lvwReasonCode"));
}

// Visibility is not asked for, so a chooser that was hidden but never unloaded still counts as
// existing.
bool chooserExists() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == "frmReasonCode") return true;
  return false;
}

// Each test gets a fresh catalogue and a loaded form. db is declared before form, so it is built
// first and destroyed last, and the form lives entirely while gMesDb and gLogFile are installed.
// The usual order in a test is addCodes, load, pick, then a script, then open.
class ReasonChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form->Load();
    // Has to come after the construction of db, which clears gTranslator.
    gTranslator = meslib::createCaptionTranslator();
  }
  void TearDown() override { form->Unload(); }

  // Codes R01 to R<count>, with descriptions derived from the code.
  void addCodes(int count) {
    for (int i = 1; i <= count; ++i) {
      // The zero padding makes codes up to R99 sort in numeric order: 9 gives R09 and 10 gives
      // R10.
      const std::string code = (i < 10 ? "R0" : "R") + std::to_string(i);
      db.add({.code = code, .chinese = "原因" + code, .english = "Reason " + code});
    }
  }
  void load(const std::string& category = "OV_CancelScrap") {
    GetReasonCodes(form->cboReasonCode, category, "", "", "", "N");
  }
  // Selects the first entry with this code, which also raises the combo's Click and so fills the
  // descriptions. FAIL leaves only this helper, not the test that called it.
  void pick(const std::string& code) {
    for (int i = 0; i < form->cboReasonCode->ListCount(); ++i)
      if (form->cboReasonCode->List(i) == code) return form->cboReasonCode->SetListIndex(i);
    FAIL() << code << " is not listed";
  }
  // Blocks for as long as the chooser is shown, so whatever is to act on it must be scripted
  // beforehand.
  void open() { ShowReasonDetail(form->cboReasonCode); }

  ReasonCatalogue db;
  com::Ref<ReasonTestForm> form = com::make<ReasonTestForm>();
};

TEST_F(ReasonChooserTest, OpensAsAFixedWindowThatOnlyItsButtonsClose) {
  addCodes(3);
  load();
  pick("R02");
  ModalScript script;
  script.onWindow("frmReasonCode", [&](QWidget& chooser) {
    EXPECT_EQ(chooser.windowTitle().toStdString(), "Choose Reason Code");
    EXPECT_EQ(chooser.size(), QSize(toolkit::toPixels(8655), toolkit::toPixels(4650)));
    // The mask yields whichever of the four hints are set, so a single one of them is enough to
    // fail this.
    EXPECT_FALSE(chooser.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    struct Placed {
      std::string name, tag;
      int left, top, width, height;
    };
    for (const Placed& p : std::vector<Placed>{{"lvwReasonCode", "lvwForReasonList", 30, 30, 8595, 4110},
                                               {"cmdOK", "OK", 6765, 4200, 915, 435},
                                               {"cmdCancel", "Cancel", 7740, 4200, 915, 435}}) {
      SCOPED_TRACE(p.name);
      QWidget& c = control(chooser, p.name);
      EXPECT_EQ(toolkit::tagOf(c), p.tag);
      EXPECT_EQ(c.geometry(), QRect(toolkit::toPixels(p.left), toolkit::toPixels(p.top),
                                    toolkit::toPixels(p.width), toolkit::toPixels(p.height)));
    }
    EXPECT_EQ(toolkit::as<toolkit::CommandButton>(&control(chooser, "cmdOK"))->Caption(), "OK");
    EXPECT_EQ(toolkit::as<toolkit::CommandButton>(&control(chooser, "cmdCancel"))->Caption(), "Cancel");

    toolkit::ListView& list = reasonList(chooser);
    const std::vector<std::pair<std::string, int>> columns = {{"ReasonCode", 2000},
                                                              {"ChineseDescription", 2500},
                                                              {"EnglishDescription", 2500},
                                                              {"CustomerFlag", 1240}};
    ASSERT_EQ(list.ColumnCount(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(list.ColumnHeader(i), columns[i].first);
      EXPECT_EQ(list.columnWidth(i), toolkit::toPixels(columns[i].second));
    }

    // cmdOK has the focus; Tab goes on to cmdCancel, then to the list.
    EXPECT_EQ(QApplication::focusWidget(), &control(chooser, "cmdOK"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &control(chooser, "cmdCancel"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &list);
    // The third Tab wraps round to cmdOK, which shows that the tab order holds these three
    // controls and no others.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &control(chooser, "cmdOK"));

    // A Qt dialog closes on Esc by default, so staying visible is something the chooser has to
    // ensure.
    QTest::keyClick(&chooser, Qt::Key_Escape);
    EXPECT_TRUE(chooser.isVisible()) << "Esc closed the chooser";

    // Enter on the focused list presses no button, and is no double-click.
    clickRow(list, 0);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_TRUE(chooser.isVisible()) << "Enter on the list closed the chooser";

    // Enter presses the button that has the focus, not a default one: here Cancel.
    clickRow(list, 0);
    // Row 0 is R01 while the combo holds R02. Were Enter to press OK here, the combo would change
    // to R01 and the check after open() would fail.
    control(chooser, "cmdCancel").setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // If Enter did not close the chooser, this click ends its modal loop.
    if (chooser.isVisible()) click(chooser, "cmdCancel");
  });
  open();
  EXPECT_EQ(form->cboReasonCode->Text(), "R02");
}

// Two modal loops are nested here: the outer action runs inside the owner's loop, queues the inner
// action and then opens the chooser, whose own loop runs the inner one. The frames are kept
// outside both lambdas so that they can be compared after the windows are gone.
TEST_F(ReasonChooserTest, OpensCentredOnTheWindowThatOwnsIt) {
  addCodes(2);
  load();
  ModalScript script;
  QRect ownerFrame;
  QRect chooserFrame;
  script.onWindow("frmReasonTest", [&](QWidget& owner) {
    // Moves the owner off the screen's centre, so that a chooser centred on the screen can be told
    // from one centred on its owner.
    owner.move(40, 60);
    script.onWindow("frmReasonCode", [&](QWidget& chooser) {
      ownerFrame = owner.frameGeometry();
      chooserFrame = chooser.frameGeometry();
      click(chooser, "cmdCancel");
    });
    open();
    // Ends the owner's modal loop; without it ShowModal below would not return.
    form->Hide();
  });
  form->ShowModal();
  // Within a few pixels: the chooser is placed before its window frame exists.
  EXPECT_LE((chooserFrame.center() - ownerFrame.center()).manhattanLength(), 4)
      << "owner " << ownerFrame.x() << "," << ownerFrame.y() << " " << ownerFrame.width() << "x"
      << ownerFrame.height() << ", chooser " << chooserFrame.x() << "," << chooserFrame.y() << " "
      << chooserFrame.width() << "x" << chooserFrame.height();
  EXPECT_NE(ownerFrame.center(), QGuiApplication::primaryScreen()->availableGeometry().center())
      << "the owner must stand off the screen's centre for this to show anything";
}

TEST_F(ReasonChooserTest, OpensWithTheCurrentCodeSelectedAndScrolledIntoView) {
  addCodes(40);
  // A second record of R20: the first of the two is the one preselected.
  db.add({.code = "R20", .chinese = "重复", .english = "Duplicate R20"});
  load();
  struct Case {
    std::string current;
    int selectedRow;  // -1: none
  };
  for (const Case& c : std::vector<Case>{{"R38", 38}, {"R20", 19}, {"", -1}, {"R02", 1}}) {
    SCOPED_TRACE("current " + c.current);
    if (c.current.empty())
      form->cboReasonCode->SetListIndex(-1);
    else
      pick(c.current);
    ModalScript script;
    script.onWindow("frmReasonCode", [&](QWidget& chooser) {
      toolkit::ListView& list = reasonList(chooser);
      EXPECT_EQ(list.RowCount(), 41);
      EXPECT_EQ(list.SelectedRow(), c.selectedRow);
      if (c.selectedRow >= 0) {
        EXPECT_EQ(list.RowText(c.selectedRow), c.current);
        const QRect row = list.visualRect(list.RowIndex(c.selectedRow));
        EXPECT_TRUE(list.viewport()->rect().contains(row)) << "not scrolled into view";
      }
      click(chooser, "cmdCancel");
    });
    open();
  }
}

TEST_F(ReasonChooserTest, CancelLeavesTheListAndTheDescriptionsAlone) {
  addCodes(4);
  load();
  pick("R02");
  // Taken after pick, whose selection raised a Click itself. An unchanged count at the end shows
  // that Cancel did not even select the same entry again.
  const int clicks = form->clicks;
  ModalScript script;
  script.onWindow("frmReasonCode", [&](QWidget& chooser) {
    // Selects R03, a row other than the current R02, so that a Cancel which took the selection
    // over would show.
    clickRow(reasonList(chooser), 2);
    click(chooser, "cmdCancel");
  });
  open();
  EXPECT_EQ(form->cboReasonCode->Text(), "R02");
  EXPECT_EQ(form->txtChinaDesc->Text(), "原因R02");
  EXPECT_EQ(form->txtEngDesc->Text(), "Reason R02");
  EXPECT_EQ(form->clicks, clicks);
  EXPECT_FALSE(chooserExists());
}

// Both ways of confirming must end alike: row index 2 is R03, the combo moves to it and its Click
// fills the descriptions.
TEST_F(ReasonChooserTest, ConfirmingARowSelectsItInTheListAndShowsItsDescriptions) {
  addCodes(4);
  load();
  struct Case {
    const char* what;
    std::function<void(QWidget&)> confirmRow3;
  };
  const std::vector<Case> cases = {
      {"row and OK",
       [](QWidget& chooser) {
         clickRow(reasonList(chooser), 2);
         click(chooser, "cmdOK");
       }},
      {"double-click on the row", [](QWidget& chooser) { doubleClickRow(reasonList(chooser), 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the combo back to R01, since the previous case left it on R03 and a confirmation that
    // did nothing would otherwise go unnoticed.
    pick("R01");
    // Marked after pick, whose own DisplayReasonDescription lines must not count among the four
    // expected below.
    db.mark();
    ModalScript script;
    script.onWindow("frmReasonCode", c.confirmRow3);
    open();
    EXPECT_EQ(form->cboReasonCode->Text(), "R03");
    EXPECT_EQ(form->txtChinaDesc->Text(), "原因R03");
    EXPECT_EQ(form->txtEngDesc->Text(), "Reason R03");
    EXPECT_FALSE(chooserExists());
    // The descriptions came through the list's Click, raised while the chooser's caller ran.
    EXPECT_EQ(db.logSinceMark(), (std::vector<LogLine>{{1, "{modMain.ShowReasonDetail} Executing..."},
                                                       {1, "{modMain.DisplayReasonDescription} Executing..."},
                                                       {1, "{modMain.DisplayReasonDescription} Completed..."},
                                                       {1, "{modMain.ShowReasonDetail} Completed..."}}));
  }
}

// Confirming with no row selected must show a message over the chooser and then return to it. The
// empty category differs from the next test: there a catalogue is loaded but has no rows, here and
// there the texts differ.
TEST_F(ReasonChooserTest, OkWithoutARowSaysSoAndKeepsTheChooserOpen) {
  addCodes(3);
  struct Case {
    const char* what;
    std::string category;
    int codes;
    std::function<void(QWidget&)> confirm;
  };
  const std::vector<Case> cases = {
      {"OK", "OV_CancelScrap", 3, [](QWidget& chooser) { click(chooser, "cmdOK"); }},
      {"double-click beside the rows", "OV_CancelScrap", 3,
       [](QWidget& chooser) { doubleClickBesideRows(reasonList(chooser)); }},
      {"OK on an empty catalogue", "OV_NoCodes", 0, [](QWidget& chooser) { click(chooser, "cmdOK"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loading leaves the combo without a selection, so the chooser opens with no row preselected
    // and the final ListIndex is still -1.
    load(c.category);
    ModalScript script;
    SeenMessage seen;
    bool stillOpen = false;
    script.onWindow("frmReasonCode", [&](QWidget& chooser) {
      EXPECT_EQ(reasonList(chooser).RowCount(), c.codes);
      // Queued before confirm, which opens the message box and does not return until the box is
      // answered.
      script.answerMessage(seen);
      c.confirm(chooser);
      // Read between the message and the Cancel click, the only moment that tells whether the
      // chooser survived the message.
      stillOpen = chooser.isVisible();
      click(chooser, "cmdCancel");
    });
    open();
    EXPECT_EQ(seen.caption, "System Message");
    EXPECT_EQ(seen.text, kNoSelection);
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(form->cboReasonCode->ListIndex(), -1);
  }
}

TEST_F(ReasonChooserTest, WithNoCatalogueLoadedItSaysSoAndShowsNoChooser) {
  // load() is not called here, so gRecordset is still empty as the catalogue's constructor left
  // it.
  ASSERT_FALSE(gRecordset);
  ModalScript script;
  SeenMessage seen;
  script.answerMessage(seen);
  open();
  EXPECT_EQ(seen.caption, "系统讯息");
  EXPECT_EQ(
      seen.text,
      "没有原因码可选择，请与整合工程师联系…\r\nNo ReasonCode found，Please contact with INT engineer ...");
  EXPECT_EQ(seen.icon, QMessageBox::Information);
  EXPECT_EQ(seen.buttons, 1);
  // The windows seen during the message show that no chooser stood behind it; the next check shows
  // that none was left afterwards.
  EXPECT_EQ(std::count(seen.otherWindows.begin(), seen.otherWindows.end(), "frmReasonCode"), 0);
  EXPECT_FALSE(chooserExists());
  // Having nothing to choose from is logged as a normal completion, not as an error. The whole log
  // is compared, so setting up the form must not have written to it either.
  EXPECT_EQ(db.log(), completedNormally("ShowReasonDetail"));
}

TEST_F(ReasonChooserTest, NullCellsShowBlankAndTheRowsAfterThemAreListed) {
  db.add({{.code = "R01", .chinese = "一", .english = "One", .customerFlag = "Y"},
          {.code = "R02", .chinese = "二", .english = "Two", .customerFlag = std::nullopt},
          {.code = "R03", .chinese = std::nullopt, .english = std::nullopt, .customerFlag = "N"}});
  load();
  pick("R03");
  ModalScript script;
  script.onWindow("frmReasonCode", [&](QWidget& chooser) {
    toolkit::ListView& list = reasonList(chooser);
    ASSERT_EQ(list.RowCount(), 3);
    const std::vector<std::vector<std::string>> rows = {
        {"R01", "一", "One", "Y"}, {"R02", "二", "Two", ""}, {"R03", "", "", "N"}};
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 4; ++col) EXPECT_EQ(list.RowText(r, col), rows[r][col]) << r << "," << col;
    EXPECT_EQ(list.SelectedRow(), 2);
    click(chooser, "cmdCancel");
  });
  open();
}

TEST_F(ReasonChooserTest, IsReCaptionedInTheLanguageLoadedLast) {
  addCodes(1);
  load();
  struct Case {
    std::string file, caption, ok, cancel, firstHeader;
  };
  const std::vector<Case> cases = {{"Charset_BIG5.ini", "选择原因码", "确定", "取消", "原因码"},
                                   {"Charset_EN.ini", "Choose Reason Code", "OK", "Cancel", "ReasonCode"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = std::string(MES_DATA_DIR) + "/INI/" + c.file;
    gTranslator->LoadCharset(path);
    ModalScript script;
    script.onWindow("frmReasonCode", [&](QWidget& chooser) {
      EXPECT_EQ(chooser.windowTitle().toStdString(), c.caption);
      EXPECT_EQ(toolkit::as<toolkit::CommandButton>(&control(chooser, "cmdOK"))->Caption(), c.ok);
      EXPECT_EQ(toolkit::as<toolkit::CommandButton>(&control(chooser, "cmdCancel"))->Caption(), c.cancel);
      EXPECT_EQ(reasonList(chooser).ColumnHeader(0), c.firstHeader);
      click(chooser, "cmdCancel");
    });
    open();
  }
}

TEST_F(ReasonChooserTest, AFailureStillUnloadsAndReleasesTheChooser) {
  addCodes(2);
  load();
  pick("R01");
  gTranslator = nullptr;  // the re-captioning statement now fails: no translator
  // Counted after the translator is released, since that release may itself lower the count. An
  // equal count afterwards shows that the failed call kept no object alive.
  const std::int64_t objectsBefore = com::liveObjects();
  db.mark();
  open();  // never shown: no script needed, and none would run
  EXPECT_FALSE(chooserExists());
  EXPECT_EQ(com::liveObjects(), objectsBefore);
  EXPECT_EQ(form->cboReasonCode->Text(), "R01");
  const std::vector<LogLine> lines = db.logSinceMark();
  // An ASSERT, because the lines are indexed below and a shorter log must end the test here.
  ASSERT_EQ(lines.size(), 6u);
  // The detail lines of an error carry 24 leading blanks, which log() keeps as part of the text.
  const std::string indent(24, ' ');
  EXPECT_EQ(lines[1], (LogLine{3, "{modMain.ShowReasonDetail} Completed with Error..."}));
  EXPECT_EQ(lines[3], (LogLine{3, indent + "Error Line=110"}));
  EXPECT_EQ(lines[4], (LogLine{3, indent + "Error Number=91"}));
}

// Calls Init directly on one loaded chooser that is never shown, so no modal loop or script is
// involved. The chooser is reused from case to case, so Init must also clear the rows and the
// selection of the case before: the second case expects an empty selection right after R02 was
// selected.
TEST_F(ReasonChooserTest, InitFillsAndPreselectsOrStopsSilentlyAtACodeThatIsNotText) {
  // A record without a code cannot come from the site table (the column is NOT NULL), so the
  // record sets are built directly.
  struct Case {
    const char* what;
    std::vector<ReasonRow> records;
    std::string code;
    // Rows listed after Init. In the last case only R01 comes before the record without a code, so
    // 1 is expected of three; nothing is selected although R01 matches, because the stop comes
    // before the preselection.
    int rows;
    std::string selected, chinese, english;
  };
  const std::vector<Case> cases = {
      {"complete",
       {{.code = "R01"}, {.code = "R02", .chinese = "二", .english = "Two"}},
       "R02",
       2,
       "R02",
       "二",
       "Two"},
      {"no preselection for a blank code", {{.code = "R01"}, {.code = ""}}, "  ", 2, "", "", ""},
      // The code is tested trimmed but compared as given: blanks around it count.
      {"a code with blanks around it matches no bare code",
       {{.code = "R01"}, {.code = "R02", .chinese = "二", .english = "Two"}},
       " R02 ",
       2,
       "",
       "",
       ""},
      {"a code with blanks around it matches the same text",
       {{.code = "R02"}, {.code = " R02 ", .chinese = "空", .english = "Blanks"}},
       " R02 ",
       2,
       " R02 ",
       "空",
       "Blanks"},
      {"a code that is not text ends the list there",
       {{.code = "R01", .chinese = "一", .english = "One"}, {.code = std::nullopt}, {.code = "R03"}},
       "R01",
       1,
       "",
       "",
       ""},
  };
  const com::Ref<frmReasonCode> chooser = com::make<frmReasonCode>();
  chooser->Load();
  auto* list = toolkit::as<toolkit::ListView>(chooser->FindChild("lvwReasonCode"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stopping at a record whose code is not text must not reach the caller as an exception.
    EXPECT_NO_THROW(chooser->Init(reasonRecordset(c.records), c.code));
    EXPECT_EQ(list->RowCount(), c.rows);
    EXPECT_EQ(chooser->ReasonCode(), c.selected);
    EXPECT_EQ(chooser->ChineseDescription(), c.chinese);
    EXPECT_EQ(chooser->EnglishDescription(), c.english);
  }
  // A preselected row is not a confirmed one: no button was pressed, so there is no result.
  EXPECT_FALSE(chooser->SelectResult());
  chooser->Unload();
  // Neither the full runs nor the one that stopped early may leave a trace in the host log.
  EXPECT_TRUE(db.log().empty());
}

}  // namespace
}  // namespace reasons_test
