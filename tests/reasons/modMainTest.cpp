// The reason-code catalogue: GetReasonCodes, DisplayReasonDescription and FindControl against a
// real site database, real widgets and the host's log file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ForwardingMesDatabase.h"
#include "ReasonCatalogue.h"
#include "ReasonTestForm.h"
#include "module/ModuleReferences.h"
#include "reasons/modMain.h"

namespace reasons_test {
namespace {

// Reads by index from 0 up, so the result keeps the list's own order and its repeated entries.
std::vector<std::string> entries(toolkit::ComboBox& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.ListCount(); ++i) out.push_back(list.List(i));
  return out;
}

class ReasonCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { form->Load(); }
  void TearDown() override { form->Unload(); }

  void load(const std::string& category = "OV_CancelScrap", const std::string& deleteFlag = "N") {
    GetReasonCodes(form->cboReasonCode, category, "", "", "", deleteFlag);
  }
  // Picks the entry as the operator does; the form's Click shows its descriptions.
  void pick(const std::string& code) {
    // Takes the first entry with this code, so of two equal entries the later one cannot be picked
    // here. Returning from inside the loop is what keeps a found code away from FAIL.
    for (int i = 0; i < form->cboReasonCode->ListCount(); ++i)
      if (form->cboReasonCode->List(i) == code) return form->cboReasonCode->SetListIndex(i);
    // FAIL leaves only this helper, not the test that called it: the failure is recorded and the
    // calling test runs on.
    FAIL() << code << " is not listed";
  }
  std::string chinese() const { return form->txtChinaDesc->Text(); }
  std::string english() const { return form->txtEngDesc->Text(); }

  ReasonCatalogue db;
  com::Ref<ReasonTestForm> form = com::make<ReasonTestForm>();
};

// Runs one table of filters over the same six rows. Each case loads into the list the case before
// it filled, without clearing it, so entries left over from an earlier call would show up too.
TEST_F(ReasonCatalogueTest, FiltersSelectTheCodesInAscendingOrder) {
  // Inserted out of order: the list's order comes from the query.
  db.add({{.code = "R05", .reasonClass = "C1", .station = "S1"},
          {.code = "R01", .customerFlag = "Y", .reasonClass = " C1", .station = "S2"},
          {.code = "R03", .deleteFlag = "Y", .reasonClass = "C2"},
          {.code = "R04", .deleteFlag = std::nullopt},
          {.category = "OV_Other", .code = "R02"},
          {.category = "", .code = "R06"}});

  struct Case {
    const char* what;
    std::string category, reasonClass, station, customerFlag, deleteFlag;
    std::vector<std::string> listed;
  };
  // With "N", R03 (flag Y) and R04 (no flag) drop out; with "n" or "" the flag is not tested and
  // both return, giving four codes. The class " C1" matches R01 alone and "C1" R05 alone, because
  // the leading space is part of the stored value. R06 shows that an empty category is compared as
  // a value, unlike an empty class, station or customer flag.
  const std::vector<Case> cases = {
      {"category and codes in use", "OV_CancelScrap", "", "", "", "N", {"R01", "R05"}},
      {"a class of spaces adds nothing", "OV_CancelScrap", "   ", "", "", "N", {"R01", "R05"}},
      {"a class is compared untrimmed", "OV_CancelScrap", " C1", "", "", "N", {"R01"}},
      {"class", "OV_CancelScrap", "C1", "", "", "N", {"R05"}},
      {"a station of spaces adds nothing", "OV_CancelScrap", "", "  ", "", "N", {"R01", "R05"}},
      {"station", "OV_CancelScrap", "", "S2", "", "N", {"R01"}},
      {"customer flag", "OV_CancelScrap", "", "", "Y", "N", {"R01"}},
      {"a customer flag of spaces adds nothing", "OV_CancelScrap", "", "", " ", "N", {"R01", "R05"}},
      {"lower-case n lists deleted codes too",
       "OV_CancelScrap",
       "",
       "",
       "",
       "n",
       {"R01", "R03", "R04", "R05"}},
      {"an empty delete flag lists deleted codes too",
       "OV_CancelScrap",
       "",
       "",
       "",
       "",
       {"R01", "R03", "R04", "R05"}},
      {"an empty category still filters", "", "", "", "", "N", {"R06"}},
      {"a quote in a value is data, not SQL", "x' Or '1'='1", "", "", "", "N", {}},
      {"a quote in the class is data, not SQL", "OV_CancelScrap", "x' Or '1'='1", "", "", "N", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db.mark();
    GetReasonCodes(form->cboReasonCode, c.category, c.reasonClass, c.station, c.customerFlag, c.deleteFlag);
    EXPECT_EQ(entries(*form->cboReasonCode), c.listed);
    EXPECT_EQ(form->cboReasonCode->ListIndex(), -1);
    EXPECT_EQ(db.logSinceMark(), completedNormally("GetReasonCodes"));
    ASSERT_TRUE(gRecordset);
    EXPECT_EQ(gRecordset->RecordCount(), static_cast<int>(c.listed.size()));
  }
}

TEST_F(ReasonCatalogueTest, ReloadingReplacesTheListAndLeavesNothingSelected) {
  db.add({{.code = "R02"}, {.code = "R01"}});
  load();
  // A selection has to exist before the second load, or the check for -1 would prove nothing. Were
  // entries appended instead of replaced, the list would hold four.
  pick("R02");
  load();
  EXPECT_EQ(entries(*form->cboReasonCode), (std::vector<std::string>{"R01", "R02"}));
  EXPECT_EQ(form->cboReasonCode->ListIndex(), -1);
}

TEST_F(ReasonCatalogueTest, NoMatchingCodesEmptyTheListAndCompleteNormally) {
  db.add({{.code = "R01"}});
  // The list first gets R01, so that the empty result has something to clear. Finding nothing is
  // no failure: gRecordset is then a record set with no records, not null.
  load();
  db.mark();
  load("OV_Nothing");
  EXPECT_EQ(form->cboReasonCode->ListCount(), 0);
  ASSERT_TRUE(gRecordset);
  EXPECT_EQ(gRecordset->RecordCount(), 0);
  EXPECT_EQ(db.logSinceMark(), completedNormally("GetReasonCodes"));
}

TEST_F(ReasonCatalogueTest, AFailedQueryEmptiesTheListAndKeepsTheCodesLoadedBefore) {
  db.add({{.code = "R01", .chinese = "一", .english = "One"}});
  load();
  const com::Ref<ado::Recordset> before = gRecordset;
  gMesDb = nullptr;  // the query statement now fails: no database object
  db.mark();
  load();
  EXPECT_EQ(form->cboReasonCode->ListCount(), 0);
  EXPECT_EQ(gRecordset, before);
  const std::vector<LogLine> lines = db.logSinceMark();
  ASSERT_EQ(lines.size(), 6u);
  // 22 is the length of "modMain.GetReasonCodes" (7 + 1 + 14); the detail lines of an error block
  // are indented by that much.
  const std::string indent(22, ' ');
  EXPECT_EQ(lines[1], (LogLine{3, "{modMain.GetReasonCodes} Completed with Error..."}));
  EXPECT_EQ(lines[3], (LogLine{3, indent + "Error Line=130"}));
  EXPECT_EQ(lines[4], (LogLine{3, indent + "Error Number=91"}));
  // The codes loaded before still serve the descriptions.
  DisplayReasonDescription("R01", form->txtChinaDesc, form->txtEngDesc);
  // The list is empty by now, so the text can only come from the kept record set:
  // DisplayReasonDescription looks there and not in the list.
  EXPECT_EQ(english(), "One");
}

// The catalogue query answered with what the site table cannot give: no record set at all, or a
// record without a code part way. The real database object stands behind; only that answer is
// replaced.
class CatalogueAnswering final : public test_support::ForwardingMesDatabase {
 public:
  CatalogueAnswering(com::Ref<host::MesDatabase> real, com::Ref<ado::Recordset> answer)
      : ForwardingMesDatabase(std::move(real)), m_answer(std::move(answer)) {}
  // Ignores the query and its values, so each call gets the same answer, null included.
  com::Ref<ado::Recordset> SelectRecords(const std::string&, const std::string&, const std::string&,
                                         const host::Values&, const std::string&) override {
    return m_answer;
  }

 private:
  com::Ref<ado::Recordset> m_answer;
};

TEST_F(ReasonCatalogueTest, NoRecordSetOrARecordWithoutACodeStopsTheLoadThere) {
  struct Case {
    const char* what;
    com::Ref<ado::Recordset> answer;
    std::vector<std::string> listed;
    std::string errorLine, errorNumber;
  };
  // In the second case R01 is already in the list when the next record's missing code fails, so
  // R01 stays and R03 is not reached. The differing Error Line values tell the two stops apart:
  // 150 before a record is listed, 160 while the records are being added.
  const std::vector<Case> cases = {
      {"no record set", nullptr, {}, "150", "91"},
      {"a record without a code",
       reasonRecordset({{.code = "R01"}, {.code = std::nullopt}, {.code = "R03"}}),
       {"R01"},
       "160",
       "94"},
  };
  const com::Ref<host::MesDatabase> real = gMesDb;
  db.add({{.code = "R09"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loads R09 through the real database first; if the failing load did not clear the list, R09
    // would still be in it.
    load();
    gMesDb = com::make<CatalogueAnswering>(real, c.answer);
    db.mark();
    load();
    // Put back straight after the call, because the next case's first load has to reach the real
    // catalogue again.
    gMesDb = real;
    EXPECT_EQ(entries(*form->cboReasonCode), c.listed);
    // Unlike a query that fails, one that returns has its answer stored before the records are
    // read, so the old record set is gone even when the answer is null.
    EXPECT_EQ(gRecordset, c.answer) << "the answer replaces the records loaded before";
    const std::vector<LogLine> lines = db.logSinceMark();
    ASSERT_EQ(lines.size(), 6u);
    const std::string indent(22, ' ');
    EXPECT_EQ(lines[3], (LogLine{3, indent + "Error Line=" + c.errorLine}));
    EXPECT_EQ(lines[4], (LogLine{3, indent + "Error Number=" + c.errorNumber}));
  }
}

TEST_F(ReasonCatalogueTest, PickingACodeShowsItsTwoDescriptions) {
  db.add({{.code = "R01", .chinese = "设备异常", .english = "Equipment fault"},
          {.code = "R02", .chinese = "误报废", .english = "Scrapped by mistake"}});
  load();
  // Picks the second record first and then goes back to the first, so the lookup has to work
  // whichever way it moves through the records.
  pick("R02");
  EXPECT_EQ(chinese(), "误报废");
  EXPECT_EQ(english(), "Scrapped by mistake");
  pick("R01");
  EXPECT_EQ(chinese(), "设备异常");
  EXPECT_EQ(english(), "Equipment fault");
}

TEST_F(ReasonCatalogueTest, ACodeNotLoadedLeavesBothBoxesAsTheyWere) {
  db.add({{.code = "R01", .chinese = "设备异常", .english = "Equipment fault"}});
  struct Case {
    const char* what;
    bool loaded;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"nothing loaded yet", false, "R01"}, {"unknown code", true, "R99"}, {"case counts", true, "r01"},
      {"spaces count", true, "R01 "},       {"empty text", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Dropping the record set makes each case independent of the one before, and is the whole
    // setup of the case with nothing loaded.
    gRecordset = nullptr;
    if (c.loaded) load();
    // Known texts in both boxes tell "left alone" from "cleared".
    form->txtChinaDesc->SetText("旧的");
    form->txtEngDesc->SetText("previous");
    db.mark();
    DisplayReasonDescription(c.code, form->txtChinaDesc, form->txtEngDesc);
    EXPECT_EQ(chinese(), "旧的");
    EXPECT_EQ(english(), "previous");
    EXPECT_EQ(db.logSinceMark(), completedNormally("DisplayReasonDescription"));
  }
}

TEST_F(ReasonCatalogueTest, AMissingDescriptionShowsAsEmptyNotAsThePreviousCodes) {
  db.add({{.code = "R01", .chinese = "设备异常", .english = "Equipment fault"},
          {.code = "R02", .chinese = "误报废", .english = std::nullopt},
          {.code = "R03", .chinese = std::nullopt, .english = "No Chinese text"}});
  load();
  struct Case {
    std::string code, chinese, english;
  };
  for (const Case& c : std::vector<Case>{{"R02", "误报废", ""}, {"R03", "", "No Chinese text"}}) {
    SCOPED_TRACE(c.code);
    // R01 fills both boxes first, so a missing description that was simply skipped would leave
    // R01's text standing.
    pick("R01");
    db.mark();
    pick(c.code);
    EXPECT_EQ(chinese(), c.chinese);
    EXPECT_EQ(english(), c.english);
    EXPECT_EQ(db.logSinceMark(), completedNormally("DisplayReasonDescription"));
  }
}

TEST_F(ReasonCatalogueTest, OfTwoRecordsWithOneCodeTheFirstIsShown) {
  db.add({{.code = "R07", .chinese = "甲", .english = "first"},
          {.code = "R07", .chinese = "乙", .english = "second"},
          {.code = "R08", .chinese = "丙", .english = "other"}});
  load();
  ASSERT_EQ(entries(*form->cboReasonCode), (std::vector<std::string>{"R07", "R07", "R08"}));
  // Whichever of the two the query delivered first is the one to show.
  gRecordset->MoveFirst();
  const std::string firstEnglish = gRecordset->Field("Description_Eng").toText();
  // R08 puts other texts in the boxes, so what is read next must come from the call for R07.
  pick("R08");
  DisplayReasonDescription("R07", form->txtChinaDesc, form->txtEngDesc);
  EXPECT_EQ(english(), firstEnglish);
  // The Chinese text has to come from the same record as the English one: "first" goes with 甲,
  // "second" with 乙.
  EXPECT_EQ(chinese(), firstEnglish == "first" ? "甲" : "乙");
}

TEST_F(ReasonCatalogueTest, FindControlGivesTheControlOrNothingWithoutAFailure) {
  EXPECT_EQ(FindControl(*form, "cboReasonCode"), form->cboReasonCode.get());
  EXPECT_EQ(FindControl(*form, "txtEngDesc"), form->txtEngDesc.get());
  // A non-null value that is compared but not followed; it turns null only if FindControl really
  // returns null.
  QWidget* missing = reinterpret_cast<QWidget*>(1);
  EXPECT_NO_THROW(missing = FindControl(*form, "cboNoSuchControl"));
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(FindControl(*form, ""), nullptr);
  form->Unload();
  EXPECT_EQ(FindControl(*form, "cboReasonCode"), nullptr);
  // FindControl writes nothing to the log, not even for the names it did not find.
  EXPECT_TRUE(db.log().empty());
}

}  // namespace
}  // namespace reasons_test
