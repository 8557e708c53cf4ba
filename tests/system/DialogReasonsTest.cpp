// Reason selection on the cancel-scrap dialog end to end: the operator picks codes in the list and
// in the chooser and types or pastes a comment; dumps of the real dialog show what it holds.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <string>
#include <vector>

#include "SystemSite.h"

using system_test::grep;
using system_test::RunResult;
using system_test::SystemSite;

namespace {

// The controls of a dump, by name.
std::map<std::string, QJsonObject> readDump(const SystemSite& site, const std::string& name) {
  QFile file(QString::fromStdString((site.shotsDir() / (name + ".json")).string()));
  // A file that cannot be opened gives an empty map, so the tests assert that a dump is not empty
  // before they look controls up with at(), which throws on an unknown name.
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::map<std::string, QJsonObject> controls;
  // Qt's JSON accessors give empty values instead of failing, so text that does not parse, or has
  // no "controls" array, also ends as an empty map.
  for (const auto& value : QJsonDocument::fromJson(file.readAll()).object()["controls"].toArray()) {
    const QJsonObject control = value.toObject();
    controls[control["name"].toString().toStdString()] = control;
  }
  return controls;
}

// A control with no "text" string gives "", the same as an empty box.
std::string text(const QJsonObject& control) {
  return control["text"].toString().toStdString();
}

// Both members are plain strings filled by position, so catalogue() and shown() must keep the
// order Chinese, then English; a swap would still compile.
struct Descriptions {
  std::string chinese;
  std::string english;
  friend bool operator==(const Descriptions&, const Descriptions&) = default;
};

// GoogleTest prints the two sides of a failed comparison through this operator.
std::ostream& operator<<(std::ostream& out, const Descriptions& d) {
  return out << "{" << d.chinese << " | " << d.english << "}";
}

// What the site's catalogue holds for the code of this rule.
Descriptions catalogue(SystemSite& site, const std::string& code) {
  const auto rows = site.query(
      "SELECT Description_Chi, Description_Eng FROM MES_Reason_Code WHERE ReasonCategory = 'OV_CancelScrap' "
      "AND ReasonCode = ?",
      {code});
  // Anything but exactly one row gives question marks, so the comparison with the dialog fails
  // visibly and rows[0] is never read from an empty result.
  if (rows.size() != 1) return {"?", "?"};
  return {rows[0][0].toText(), rows[0][1].toText()};
}

Descriptions shown(const std::map<std::string, QJsonObject>& dump) {
  return {text(dump.at("txtChinaDesc")), text(dump.at("txtEngDesc"))};
}

// The index of the first line equal to text, or npos.
std::size_t indexOf(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return i;
  // npos is the largest size_t, so it counts as greater than every real index in an order check; a
  // missing line has to be ruled out separately.
  return std::string::npos;
}

TEST(DialogReasons, ListHoldsTheCodesInUseAndEachPickShowsExactlyItsDescriptions) {
  SystemSite site;
  // The codes are picked out of list order, and each pick is dumped before the next one replaces
  // it.
  const RunResult run = site.run({"LOT-A001"},
                                 "dump start\n"
                                 "pick cboReasonCode CS03\ndump cs03\n"
                                 "pick cboReasonCode CS01\ndump cs01\n"
                                 "pick cboReasonCode CS02\ndump cs02\n"
                                 "click cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  const auto start = readDump(site, "start");
  ASSERT_FALSE(start.empty());
  const QJsonArray items = start.at("cboReasonCode")["items"].toArray();
  EXPECT_EQ(items, QJsonArray({"CS01", "CS02", "CS03"}));  // CS04 withdrawn, CS05 with no delete flag
  // -1 means that nothing is selected. A dump without listIndex would give 0 from toInt() and fail
  // here too.
  EXPECT_EQ(start.at("cboReasonCode")["listIndex"].toInt(), -1);
  EXPECT_EQ(shown(start), (Descriptions{"", ""}));

  for (const std::string code : {"CS03", "CS01", "CS02"}) {
    // The dump names are in lower case: "CS03" loses its first two characters and becomes "cs03".
    const auto dump = readDump(site, "cs" + code.substr(2));
    ASSERT_FALSE(dump.empty()) << code;
    EXPECT_EQ(text(dump.at("cboReasonCode")), code);
    EXPECT_EQ(shown(dump), catalogue(site, code)) << code;
  }
  // Three picks must give exactly three completed handlers, so filling the list or taking a dump
  // may not add one.
  EXPECT_EQ(grep(site.logLines(), "[1] {frmMain.cboReasonCode_Click} Completed...").size(), 3u);
  EXPECT_TRUE(grep(site.logLines(), "[3]").empty());
}

TEST(DialogReasons, CodeConfirmedInTheChooserIsSelectedWithItsDescriptions) {
  SystemSite site;
  // CS01 is picked first so that CS03 can only come from the chooser. The last cmdCancel closes
  // the dialog, after the chooser has gone with cmdOK.
  const RunResult run = site.run({"LOT-A001"},
                                 "pick cboReasonCode CS01\n"
                                 "click cmdReasonCode\n"
                                 "pick lvwReasonCode CS03\n"
                                 "click cmdOK\n"
                                 "dump chosen\n"
                                 "click cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const auto chosen = readDump(site, "chosen");
  ASSERT_FALSE(chosen.empty());
  EXPECT_EQ(chosen.at("txtChinaDesc")["readOnly"].toBool(), true) << "the dump is not of the dialog";
  EXPECT_EQ(text(chosen.at("cboReasonCode")), "CS03");
  EXPECT_EQ(shown(chosen), catalogue(site, "CS03"));

  // Selecting the chosen entry runs the dialog's click handler inside the chooser's procedure.
  const auto log = site.logLines();
  const std::size_t open = indexOf(log, "[1] {frmMain.cmdReasonCode_Click} Executing...");
  const std::size_t detail = indexOf(log, "[1] {modMain.ShowReasonDetail} Executing...");
  const std::size_t detailEnd = indexOf(log, "[1] {modMain.ShowReasonDetail} Completed...");
  const std::size_t openEnd = indexOf(log, "[1] {frmMain.cmdReasonCode_Click} Completed...");
  // The two end lines are asserted because npos would pass the order checks, and detailEnd also
  // bounds the loop over the log below.
  ASSERT_NE(openEnd, std::string::npos);
  ASSERT_NE(detailEnd, std::string::npos);
  EXPECT_LT(open, detail);
  EXPECT_LT(detailEnd, openEnd);
  // The pick of CS01 logs the same handler line, but before the chooser opens, so it lies outside
  // the range. If the start line were missing, the loop would not run and the count would stay 0.
  std::size_t nested = 0;
  for (std::size_t i = detail; i < detailEnd; ++i)
    if (log[i] == "[1] {frmMain.cboReasonCode_Click} Completed...") ++nested;
  EXPECT_EQ(nested, 1u);
  EXPECT_TRUE(grep(log, "[3]").empty());
}

TEST(DialogReasons, CancelledChooserLeavesTheCodeAndDescriptions) {
  SystemSite site;
  // CS03 is marked in the chooser but not confirmed: the first cmdCancel closes the chooser and
  // the second, after the dump, the dialog.
  const RunResult run = site.run({"LOT-A001"},
                                 "pick cboReasonCode CS02\n"
                                 "click cmdReasonCode\n"
                                 "pick lvwReasonCode CS03\n"
                                 "click cmdCancel\n"
                                 "dump after\n"
                                 "click cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.lines().back(), "Result: CANCEL");
  const auto after = readDump(site, "after");
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(text(after.at("cboReasonCode")), "CS02");
  EXPECT_EQ(shown(after), catalogue(site, "CS02"));
}

// 256 characters, some of them Chinese (three bytes each), reach the comment box by keys or by
// the clipboard; the box keeps the first 255 characters either way.
TEST(DialogReasons, CommentKeepsAtMost255CharactersTypedOrPasted) {
  // 32 times 8 makes 256 characters, and 31 times 8 plus 7 makes 255, so only the final "f" is
  // lost. In UTF-8 that is 384 bytes against 383, so a limit counted in bytes would cut far
  // earlier and fail.
  std::string comment;
  for (int i = 0; i < 32; ++i) comment += "备注abcdef";  // 8 characters
  std::string first255;
  for (int i = 0; i < 31; ++i) first255 += "备注abcdef";
  first255 += "备注abcde";

  // The word is both the script's verb and the trace label, so a failure tells which way of entry
  // broke the limit.
  for (const std::string step : {"type", "paste"}) {
    SCOPED_TRACE(step);
    SystemSite site;
    const RunResult run =
        site.run({"LOT-A001"}, step + " txtComments " + comment + "\ndump comment\nclick cmdCancel\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto dump = readDump(site, "comment");
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(text(dump.at("txtComments")), first255);
  }
}

}  // namespace
