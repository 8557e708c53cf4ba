// The scripted operator end to end on the test forms: real key and mouse events, message boxes
// answered and printed, files written, and the ways a run fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <set>
#include <sstream>
#include <vector>

#include "TestForms.h"
#include "com/Strings.h"
#include "toolkit/ScriptedOperator.h"

namespace toolkit::test {
namespace {

// Each test gets a fresh form, output stream and picture directory. A test may prepare the form or
// set narration first, then calls run, which blocks until the form has closed, and afterwards
// inspects the form, the printed text and the files.
class Operator : public ::testing::Test {
 protected:
  // Runs script against the main form shown modally; returns the failure reason ("" for none).
  std::string run(const std::string& script, int timeoutMs = 5000, int runs = 1) {
    ScriptedOperator op(parseScript(script), {.shotsDir = shots.path().toStdString(),
                                              .timeoutMs = timeoutMs,
                                              .output = &out,
                                              .narration = narration});
    std::string reason;
    // Hiding the visible dialogs lets ShowModal below return; without that a failed script would
    // leave the test waiting in the modal loop.
    op.onFailure([&](const std::string& why) {
      reason = why;
      // What the host would do by ending the program: here the open windows are closed instead.
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->hide();
    });
    // The operator has to be started first because ShowModal returns only when the form is closed.
    // A failure in one run skips the rest, so the first reason is the one returned.
    for (int i = 0; i < runs && reason.empty(); ++i) {
      op.start();
      form->ShowModal();
    }
    op.stop();
    return reason;
  }
  // Looks a control up by name in the dump's flat list. A missing one marks the test as failed and
  // yields an empty object, so the caller's later reads give default values instead of crashing.
  QJsonObject control(const QJsonObject& dump, const QString& name) {
    for (const auto& c : dump["controls"].toArray())
      if (c.toObject()["name"].toString() == name) return c.toObject();
    ADD_FAILURE() << "no control " << name.toStdString() << " in the dump";
    return {};
  }

  QTemporaryDir shots;
  std::ostringstream out;
  // Null by default, so the exact comparisons of out in most tests see message lines without
  // narration.
  std::ostream* narration = nullptr;
  com::Ref<MainForm> form = com::make<MainForm>();
};

TEST_F(Operator, TypesPicksClicksAndAnswersTheMessageBox) {
  const std::string reason =
      run("# a whole run\n"
          "type txtComment 你好\\nworld\n"
          "type txtLine 原因\n"
          "pick cboCode B\n"
          "pick lvwRows r2\n"
          "click cmdOK\n"
          "expect Saved 原因\n");
  EXPECT_EQ(reason, "");
  EXPECT_EQ(form->txtComment->Text(), "你好\nworld");
  EXPECT_EQ(form->cboCode->Text(), "B");
  // The count comes from the form's own Click handler on cboCode, so a second event for the same
  // pick would show here.
  EXPECT_EQ(form->codeClicks, 1) << "picking raises one Click, as the mouse does";
  // Rows count from 0, so r2 is row 1.
  EXPECT_EQ(form->lvwRows->SelectedRow(), 1);
  // The line break inside the message is printed as the visible characters \r\n, which keeps each
  // message on one output line.
  EXPECT_EQ(out.str(), "message: Test: Saved 原因\\r\\n已保存\n");
  EXPECT_FALSE(form->IsVisible());
}

// As a person at the screen, the operator acts on a window, the dialog or a message box, only once
// it has been drawn.
TEST_F(Operator, ActsOnAWindowOnlyOnceItHasBeenDrawn) {
  // Installed on the application, this filter sees events before their receivers do. It remembers
  // every window that got a paint event and notes each mouse press arriving in a window not yet in
  // that set.
  struct Watch : QObject {
    std::set<const QWidget*> drawn;
    std::vector<std::string> undrawnPresses;
    bool eventFilter(QObject* watched, QEvent* event) override {
      // An application-wide filter also receives events for objects that are not widgets; the cast
      // below is valid only after this check.
      if (!watched->isWidgetType()) return false;
      // Presses land on child controls, so both events are booked under the top-level window that
      // holds the widget.
      const QWidget* window = static_cast<QWidget*>(watched)->window();
      if (event->type() == QEvent::Paint) drawn.insert(window);
      if (event->type() == QEvent::MouseButtonPress && !drawn.contains(window))
        undrawnPresses.push_back(watched->objectName().toStdString() + " on " +
                                 window->windowTitle().toStdString());
      // False passes the event on; true would swallow it and the form would never react.
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  const std::string reason = run("type txtLine x\nclick cmdOK\nexpect Saved x\nclick cmdCancel\n");
  qApp->removeEventFilter(&watch);
  EXPECT_EQ(reason, "");
  EXPECT_EQ(watch.undrawnPresses, std::vector<std::string>{}) << "pressed before the window was drawn";
  EXPECT_EQ(watch.drawn.size(), 2u) << "the form and the message box";
}

TEST_F(Operator, NarratesEachStepAsItBeginsInOrderWithTheMessages) {
  form->SetCaption("Main");
  narration = &out;
  const std::string reason =
      run("shot main\n"
          "type txtComment a\\nb\n"
          "paste txtLine 原因\n"
          "pick cboCode B\n"
          "click cmdMore\n"
          "dblclick lvwChoice X2\n"
          "click cmdOK\n"
          "expect Saved\n");
  EXPECT_EQ(reason, "");
  EXPECT_EQ(out.str(),
            "operator: saves a picture of window \"Main\" as main.png\n"
            "operator: types \"a\\nb\" into txtComment\n"
            "operator: pastes \"原因\" into txtLine\n"
            "operator: picks \"B\" in cboCode\n"
            "operator: clicks cmdMore \"...\"\n"
            "operator: double-clicks \"X2\" in lvwChoice\n"
            "operator: clicks cmdOK \"确定\"\n"
            "message: Test: Saved 原因\\r\\n已保存\n"
            "operator: sees a message box \"Test\":\n"
            "operator:     Saved 原因\n"
            "operator:     已保存\n"
            "operator: reads \"Saved\" and presses OK\n");
}

// Shot and dump steps right before an expect step are taken of the message box it answers;
// elsewhere a box is answered at once and they wait for the window.
TEST_F(Operator, ShootsTheMessageBoxThatTheNextExpectAnswers) {
  form->SetCaption("Main");
  const std::string reason = run("click cmdOK\nshot box\ndump box\nexpect Saved\n");
  ASSERT_EQ(reason, "");
  QFile file(shots.filePath("box.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object()["caption"].toString(), QStringLiteral("Test"));
  const QImage box(shots.filePath("box.png"));
  ASSERT_FALSE(box.isNull());
  EXPECT_LT(box.width(), form->Window()->width()) << "the box, not the form";
}

TEST_F(Operator, LimitsApplyToTypingAndPasting) {
  // Both texts are 256 characters against a maximum length of 255, so exactly the last one must be
  // cut, whether it is typed or pasted. Typing into the locked box is no failure; the script goes
  // on and the text stays as it was.
  const std::string reason =
      run("type txtLine " + std::string(256, 'a') + "\n" + "paste txtComment " + std::string(256, 'b') +
          "\n" + "type txtLocked changed\n" + "click cmdCancel\n");
  EXPECT_EQ(reason, "");
  EXPECT_EQ(form->txtLine->Text(), std::string(255, 'a'));
  EXPECT_EQ(form->txtComment->Text(), std::string(255, 'b'));
  EXPECT_EQ(form->txtLocked->Text(), "fixed") << "a locked box takes no typing from the operator either";
}

TEST_F(Operator, WorksANestedModalWindow) {
  // The chooser opens inside cmdMore's handler, so two modal loops are nested. cmdTake without a
  // selected row only shows the message and leaves the chooser open; the double-click on X2 then
  // selects and takes it, the chooser closes, and cmdCancel is looked for on the main form again.
  const std::string reason =
      run("click cmdMore\n"
          "click cmdTake\n"
          "expect Nothing chosen\n"
          "dblclick lvwChoice X2\n"
          "click cmdCancel\n");
  EXPECT_EQ(reason, "");
  EXPECT_EQ(form->chosen, "X2");
  EXPECT_EQ(out.str(), "message: Chooser: Nothing chosen\n");
}

TEST_F(Operator, DoubleClicksAListRow) {
  const std::string reason = run("dblclick lvwRows r3\nclick cmdCancel\n");
  EXPECT_EQ(reason, "");
  EXPECT_EQ(form->rowDblClicks, 1);
  EXPECT_EQ(form->lvwRows->SelectedRow(), 2);
}

TEST_F(Operator, DumpsAndShootsTheActiveWindow) {
  form->SetCaption("测试窗口");
  // Loading creates the controls, so the status bar and the button's font can be set up before run
  // shows the form.
  form->Load();
  form->stbMain->Panels().Add({}, "Evnironment", "Env:TEST").SetAutoSize(2);
  form->stbMain->Panels().Add({}, {}, {}, PanelStyle::Date);
  QFont big = form->cmdOK->font();
  // A fractional size shows that the dump does not round fonts to whole points.
  big.setPointSizeF(14.25);
  big.setBold(true);
  form->cmdOK->setFont(big);
  const std::string reason = run("pick cboCode C\ndump main\nshot main\nclick cmdCancel\n");
  ASSERT_EQ(reason, "");

  QFile file(shots.filePath("main.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject dump = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(dump["caption"].toString(), QStringLiteral("测试窗口"));
  EXPECT_EQ(dump["window"].toString(), QStringLiteral("frmTest"));
  // Dump sizes are in twips, 15 to the pixel here: 9000 by 5400 twips is the 600 by 360 pixels
  // checked on the picture below.
  EXPECT_EQ(dump["width"].toInt(), 9000);

  const QJsonObject comment = control(dump, "txtComment");
  EXPECT_EQ(comment["kind"].toString(), "TextBox");
  EXPECT_EQ(comment["parent"].toString(), "fraBox");
  EXPECT_EQ(comment["left"].toInt(), 1185) << "relative to the frame";
  EXPECT_EQ(comment["top"].toInt(), 1110);
  EXPECT_EQ(comment["width"].toInt(), 7020);
  EXPECT_EQ(comment["height"].toInt(), 510);
  EXPECT_EQ(comment["maxLength"].toInt(), 255);
  EXPECT_TRUE(comment["visible"].toBool());
  EXPECT_TRUE(comment["enabled"].toBool());
  EXPECT_FALSE(comment["readOnly"].toBool());
  EXPECT_TRUE(control(dump, "txtLocked")["readOnly"].toBool());
  EXPECT_EQ(control(dump, "txtLocked")["text"].toString(), "fixed");

  const QJsonObject label = control(dump, "lblName");
  EXPECT_EQ(label["text"].toString(), QStringLiteral("原因代码: "));
  EXPECT_EQ(label["tag"].toString(), "Name");

  const QJsonObject combo = control(dump, "cboCode");
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(combo["items"].toArray(), (QJsonArray{"A", "B", "C"}));
  EXPECT_EQ(combo["text"].toString(), "C");

  const QJsonObject list = control(dump, "lvwRows");
  EXPECT_EQ(list["columns"].toArray()[1].toObject()["header"].toString(), "Text");
  // 2000 / 15 is 133.3, cut to 133 pixels, and 133 * 15 gives 1995. The control positions above
  // are multiples of 15 and come back unchanged.
  EXPECT_EQ(list["columns"].toArray()[1].toObject()["width"].toInt(), 1995);  // 2000 twips, in whole pixels
  EXPECT_EQ(list["rows"].toArray()[2].toArray(), (QJsonArray{"r3", "text of r3"}));

  const QJsonObject ok = control(dump, "cmdOK");
  // A control placed directly on the window has an empty parent, unlike those in fraBox.
  EXPECT_EQ(ok["parent"].toString(), "");
  EXPECT_EQ(ok["text"].toString(), QStringLiteral("确定"));
  EXPECT_TRUE(ok["graphical"].toBool());
  EXPECT_EQ(ok["font"].toObject()["pointSize"].toDouble(), 14.25) << "a font of its own is in the dump";
  EXPECT_TRUE(ok["font"].toObject()["bold"].toBool());
  // One side is a JSON array and the other a string list; both are turned into variant lists to be
  // comparable.
  EXPECT_EQ(ok["font"].toObject()["families"].toArray().toVariantList(), QVariant(big.families()).toList());
  EXPECT_FALSE(comment.contains("font")) << "the window's font is not repeated for every control";

  const QJsonArray panels = control(dump, "stbMain")["panels"].toArray();
  ASSERT_EQ(panels.size(), 2);
  EXPECT_EQ(panels[0].toObject()["key"].toString(), "Evnironment");
  EXPECT_EQ(panels[0].toObject()["text"].toString(), "Env:TEST");
  EXPECT_EQ(panels[0].toObject()["autosize"].toInt(), 2);
  // Never set by this test, so it is the default minimum width.
  EXPECT_EQ(panels[0].toObject()["minwidth"].toInt(), 1440);
  EXPECT_EQ(panels[1].toObject()["style"].toInt(), 6);
  // The panel was added without a text; a date panel supplies its own.
  EXPECT_FALSE(panels[1].toObject()["text"].toString().isEmpty());

  const QImage shot(shots.filePath("main.png"));
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.width(), 600);
  EXPECT_EQ(shot.height(), 360);
}

TEST_F(Operator, TheSameScriptRunsAgainForEachRun) {
  // One operator is started twice on the same form, which still holds "run" from the first pass.
  // The second message reads "Saved run" and not "Saved runrun", so type replaces what the box
  // contains.
  const std::string reason = run("type txtLine run\nclick cmdOK\nexpect Saved run\n", 5000, 2);
  EXPECT_EQ(reason, "");
  EXPECT_EQ(out.str(), "message: Test: Saved run\\r\\n已保存\nmessage: Test: Saved run\\r\\n已保存\n");
}

TEST_F(Operator, FailsWhenTheMessageIsNotTheExpectedOne) {
  const std::string reason = run("click cmdOK\nexpect Deleted\n");
  // Nothing was typed into txtLine, so the message is "Saved " with its blank directly followed by
  // the line break.
  EXPECT_EQ(reason, "line 2: expect Deleted: the message box reads \"Saved \\r\\n已保存\"");
  EXPECT_EQ(out.str(), "message: Test: Saved \\r\\n已保存\n")
      << "the box is answered and printed all the same";
}

TEST_F(Operator, FailsWhenAStepCannotBeDone) {
  struct Case {
    const char* script;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"pick cboCode Z", "line 1: pick cboCode Z: cboCode has no entry \"Z\" (entries: A, B, C)"},
      {"pick lvwRows r9", "line 1: pick lvwRows r9: lvwRows has no row \"r9\""},
      {"click txtLine", "line 1: click txtLine: txtLine is a TextBox, not a button"},
      {"type cboCode x", "line 1: type cboCode x: cboCode is a ComboBox, not a text box"},
      {"dblclick cboCode A", "line 1: dblclick cboCode A: cboCode is a ComboBox, not a list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // All cases share the fixture's form: a failure only hides it, and the next run shows it
    // again.
    EXPECT_EQ(run(c.script), c.says);
  }
}

TEST_F(Operator, AMissingControlFailsAfterTheBound) {
  // The short bound replaces the default 5000 ms, as this test has to wait it out.
  const std::string reason = run("click cmdMissing\n", 200);
  EXPECT_NE(
      reason.find("line 1: click cmdMissing: no window holding control cmdMissing was showing within 200 ms"),
      std::string::npos)
      << reason;
}

TEST_F(Operator, AWindowNeverDrawnFailsAfterTheBoundAndSaysSo) {
  form->SetCaption("Main");
  form->Load();
  // The window has to exist before its updates can be switched off, hence the Load above. The
  // control itself can be found, so the reason must name the missing drawing and not a missing
  // control.
  form->Window()->setUpdatesEnabled(false);  // shown, but nothing of it is ever painted
  const std::string reason = run("click cmdCancel\n", 200);
  EXPECT_EQ(reason, "line 1: click cmdCancel: window \"Main\" was shown but never drawn within 200 ms");
}

TEST_F(Operator, AnExpectWithoutMessageFailsAfterTheBound) {
  const std::string reason = run("expect Saved\n", 200);
  EXPECT_EQ(reason, "line 1: expect Saved: no message box appeared within 200 ms");
}

TEST_F(Operator, AScriptEndingWithTheFormOpenFails) {
  const std::string reason = run("pick cboCode A\n");
  // The picked entry leaves the form open with no step left to close it. The quotes are empty
  // because this test sets no caption; the name in parentheses still identifies the form.
  EXPECT_EQ(reason, "the script ended while window \"\" (frmTest) is still open");
}

TEST_F(Operator, AnEmptyScriptFailsAsSoonAsAWindowStaysOpen) {
  form->SetCaption("Main");
  EXPECT_EQ(run("# nothing to do\n"), "the script ended while window \"Main\" (frmTest) is still open");
}

// A failure while a click's handler runs (its message box does not read as expected, or the script
// ends inside a window it opened) reaches the failure handler only once that handler has returned:
// a program that ends itself on a failure never stops one of its handlers half-way.
TEST_F(Operator, AFailureDuringAnActionIsReportedAfterItsHandlerReturned) {
  struct Case {
    const char* script;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"click cmdOK\nexpect Deleted\n",
       "line 2: expect Deleted: the message box reads \"Saved \\r\\n已保存\""},
      {"click cmdMore\n", "the script ended while window \"\" (frmChooser) is still open"},
      {"click cmdMore\nclick cmdMissing\n", "line 2: click cmdMissing: no window holding control cmdMissing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto main = com::make<MainForm>();
    // Built here rather than through run, because the failure handler must read the form's counter
    // at the very moment it is called.
    ScriptedOperator op(parseScript(c.script),
                        {.shotsDir = shots.path().toStdString(), .timeoutMs = 200, .output = &out});
    std::string reason;
    // Minus one tells a handler that was never called from one called before any click handler had
    // returned, which would give 0.
    int returnedAtFailure = -1;
    op.onFailure([&](const std::string& why) {
      reason = why;
      returnedAtFailure = main->handlersReturned;
      main->Hide();
    });
    op.start();
    main->ShowModal();
    op.stop();
    // Only the beginning is compared, since the last case's reason goes on with the time waited.
    EXPECT_EQ(reason.substr(0, std::string(c.says).size()), c.says);
    // In the chooser cases this needs cmdMore's ShowModal to have returned, although nothing in
    // this test hides the chooser: the operator has to close it before it reports.
    EXPECT_EQ(returnedAtFailure, 1);
  }
}

}  // namespace
}  // namespace toolkit::test
