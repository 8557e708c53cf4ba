// The lot information panel on the cancel-scrap dialog, end to end: mes-host runs the real module
// on the demo site, the scripted operator types into the panel and presses its buttons, and the
// dumps of the dialog and of the host's windows show what the operator sees. The parameter window
// names the lot the host has selected, so it tells whether a switch reached the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SystemSite.h"
#include "TransactionRecords.h"

using namespace system_test;

namespace {

const std::string ItemChangedTrace = "{RuleInstance.moBasicInfo_ItemChanged}";
const std::string Entry = "[1] {RuleInstance.moBasicInfo_ItemChanged} Executing...";
const std::string Completion = "[1] {RuleInstance.moBasicInfo_ItemChanged} Completed...";

// Asks the panel for a lot, then dumps the dialog as "panel" and the host's parameter window as
// "parameters" (which names the host's selected lot), and cancels.
std::string switchAndLook(const std::string& lot) {
  return "type txtItemName " + lot +
         "\n"
         "click cmdLoadItem\n"
         "dump panel\n"
         "click cmdParameter\n"
         "dump parameters\n"
         "click cmdClose\n";
}

TEST(Panel, ShowsTheSelectedLotWithItsFields) {
  SystemSite site;
  const auto run = site.run({"LOT-A001"}, "dump panel\nclick cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  const WindowDump dump = site.dump("panel");
  EXPECT_EQ(dump.control("fraBasicInfo")["parent"].toString(), "fraLotBasic");
  EXPECT_EQ(dump.text("txtItemName"), "LOT-A001");
  EXPECT_EQ(dump.text("cboItemKind"), "货批");
  // Columns LOTID, PRODUCT, QUANTITY, STATUS, STEPNAME, LOT_SCRAP of the host INI.
  const std::vector<std::string> values = {"LOT-A001", "IMG-1200A", "25", "Active", "PHOTO-010", "Y"};
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(dump.text("txtField" + std::to_string(i)), values[i]) << i;
  // Execute's panel set-up is part of Execute: no trace of its own, no error.
  EXPECT_TRUE(grep(site.logLines(), "[3]").empty());
}

struct Refusal {
  const char* name;
  std::string lot;
  bool completes;  // the unknown lot leaves through the exit block; the two checks return at once
  friend void PrintTo(const Refusal& r, std::ostream* out) { *out << r.lot; }
};

class PanelRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PanelRefusal, KeepsTheOldLotShownAndSelectedWithoutAMessage) {
  SystemSite site;
  const auto run = site.run({"LOT-A001"}, switchAndLook(GetParam().lot) + "click cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(grep(run.lines(), "message: ").empty()) << run.out;
  EXPECT_EQ(run.lines().back(), "Result: CANCEL");

  const WindowDump panel = site.dump("panel");
  EXPECT_EQ(panel.text("txtItemName"), "LOT-A001");
  EXPECT_EQ(panel.text("txtField0"), "LOT-A001");
  EXPECT_EQ(site.dump("parameters").caption, "Parameters - LOT-A001 (Active)");

  std::vector<std::string> expected = {Entry};
  if (GetParam().completes) expected.push_back(Completion);
  const auto log = site.logLines();
  EXPECT_EQ(grep(log, ItemChangedTrace), expected);
  EXPECT_TRUE(grep(log, "[3]").empty());
}

INSTANTIATE_TEST_SUITE_P(Panel, PanelRefusal,
                         ::testing::Values(Refusal{"UnknownLot", "LOT-Z999", true},
                                           Refusal{"NotScrapped", "LOT-B001", false},
                                           Refusal{"OnHold", "LOT-B002", false},
                                           Refusal{"ActiveInLowerCase", "LOT-B003", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Panel, ScrappedActiveLotBecomesTheHostsSelectedLot) {
  SystemSite site;
  const auto run = site.run({"LOT-A001"}, switchAndLook("LOT-A003") +
                                              "click cmdProperty\n"
                                              "dump properties\n"
                                              "click cmdClose\n"
                                              "click cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  const WindowDump panel = site.dump("panel");
  EXPECT_EQ(panel.text("txtItemName"), "LOT-A003");
  EXPECT_EQ(panel.text("txtField0"), "LOT-A003");
  EXPECT_EQ(site.dump("parameters").caption, "Parameters - LOT-A003 (Active)");
  EXPECT_EQ(site.dump("properties").caption, "Lot Properties - LOT-A003");
  EXPECT_EQ(grep(site.logLines(), ItemChangedTrace), (std::vector<std::string>{Entry, Completion}));
}

// After a switch the OK button's transaction works on the new lot; the lot the run started with
// keeps its scrap. LOT-A003 has no MES_SCRAP row, LOT-A004 has one.
class PanelSwitchThenOk : public ::testing::TestWithParam<std::string> {};

TEST_P(PanelSwitchThenOk, CancelsTheScrapOfTheNewLot) {
  SystemSite site;
  const std::string lot = GetParam();
  const LotRecords startedWith = lotRecords(site, "LOT-A001");
  const LotRecords before = lotRecords(site, lot);
  const auto run = site.run({"LOT-A001"}, "type txtItemName " + lot +
                                              "\n"
                                              "click cmdLoadItem\n"
                                              "pick cboReasonCode CS02\n"
                                              "click cmdOK\n"
                                              "expect Cancel Scrap Successful !!\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.lines().back(), "Result: PASS");

  const LotRecords after = lotRecords(site, lot);
  EXPECT_EQ(after.lotScrap, "N");
  EXPECT_EQ(after.lotScrapChanges, (std::vector<AttributeChange>{{"Y", "N", "op01"}}));
  ASSERT_EQ(after.scraps.size(), before.scraps.size());
  for (const ScrapRow& scrap : after.scraps) EXPECT_EQ(scrap.deleteFlag, "Y");
  ASSERT_EQ(after.wip.size(), 1u);
  EXPECT_EQ(after.wip[0].code, "CS02");

  const LotRecords untouched = lotRecords(site, "LOT-A001");
  EXPECT_EQ(untouched.lotScrap, "Y");
  EXPECT_EQ(untouched.scraps, startedWith.scraps);
  EXPECT_TRUE(untouched.wip.empty());
}

INSTANTIATE_TEST_SUITE_P(Panel, PanelSwitchThenOk, ::testing::Values("LOT-A003", "LOT-A004"),
                         [](const auto& info) { return std::string(info.param).erase(3, 1); });

// The second kind of item, asked for by its name: the host's selected item is replaced and the panel
// is loaded with the item's id; no scrap or status check is made. An item name the host does not
// know (here the id, which is not a name) is refused and the lot stays on show.
TEST(Panel, ItemKindSwitchesTheSelectedItemAndRefusesAnUnknownOne) {
  SystemSite site;
  const auto run = site.run({"LOT-A001"},
                            "pick cboItemKind 物料\n"
                            "type txtItemName CST-0001\n"
                            "click cmdLoadItem\n"
                            "dump refused\n"
                            "pick cboItemKind 物料\n"
                            "type txtItemName Carrier CST-0001\n"
                            "click cmdLoadItem\n"
                            "dump item\n"
                            "click cmdParameter\n"
                            "dump parameters\n"
                            "click cmdClose\n"
                            "click cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  const WindowDump refused = site.dump("refused");
  EXPECT_EQ(refused.text("txtItemName"), "LOT-A001");
  EXPECT_EQ(refused.text("cboItemKind"), "货批");
  const WindowDump item = site.dump("item");
  EXPECT_EQ(item.text("txtItemName"), "CST-0001");
  EXPECT_EQ(item.text("cboItemKind"), "物料");
  // The selected lot is still the one the run started with.
  EXPECT_EQ(site.dump("parameters").caption, "Parameters - LOT-A001 (Active)");
  const auto log = site.logLines();
  EXPECT_EQ(grep(log, ItemChangedTrace), (std::vector<std::string>{Entry, Completion, Entry, Completion}));
  EXPECT_TRUE(grep(log, "[3]").empty());
}

// A lot the host holds but LOTBROWSER does not show: reading LOT_SCRAP finds no row. That is a
// failure of the handler (error block at statement 110), not a refusal; the host's selection stays.
TEST(Panel, LotMissingFromLotBrowserFailsAtTheScrapCheckAndKeepsTheSelection) {
  SystemSite site;
  site.hideFromLotBrowser("LOT-A003");
  const auto run = site.run({"LOT-A001"}, switchAndLook("LOT-A003") + "click cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(grep(run.lines(), "message: ").empty()) << run.out;
  EXPECT_EQ(site.dump("parameters").caption, "Parameters - LOT-A001 (Active)");
  EXPECT_EQ(site.dump("panel").text("txtField0"), "LOT-A001");
  // The entry names the lot the fields show, not the one that could not be switched to.
  EXPECT_EQ(site.dump("panel").text("txtItemName"), "LOT-A001");

  const auto log = site.logLines();
  const std::string indent(
      std::string("RuleInstance").size() + std::string("moBasicInfo_ItemChanged").size() + 1, ' ');
  const auto block = grep(log, "[3] ");
  ASSERT_EQ(block.size(), 5u) << testing::PrintToString(log);
  EXPECT_EQ(block[0], "[3] {RuleInstance.moBasicInfo_ItemChanged} Completed with Error...");
  EXPECT_EQ(block[2], "[3] " + indent + "Error Line=110");
  EXPECT_EQ(block[3], "[3] " + indent + "Error Number=3021");
}

// The two buttons open the host's windows for the selected lot and wait for them.
TEST(Panel, ParameterAndPropertyButtonsOpenTheHostsWindowsForTheLot) {
  SystemSite site;
  const auto run = site.run({"LOT-A002"},
                            "click cmdParameter\n"
                            "dump parameters\n"
                            "click cmdClose\n"
                            "click cmdProperty\n"
                            "dump properties\n"
                            "click cmdClose\n"
                            "dump dialog\n"
                            "click cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.lines().back(), "Result: CANCEL");

  const WindowDump parameters = site.dump("parameters");
  EXPECT_EQ(parameters.window, "frmParmQuery");
  EXPECT_EQ(parameters.caption, "Parameters - LOT-A002 (Active)");
  const WindowDump properties = site.dump("properties");
  EXPECT_EQ(properties.window, "frmLotProperties");
  EXPECT_EQ(properties.caption, "Lot Properties - LOT-A002");
  EXPECT_EQ(site.dump("dialog").window, "frmMain");

  const auto log = site.logLines();
  EXPECT_EQ(grep(log, "{RuleInstance.moBasicInfo_ParameterButtonClicked}"),
            (std::vector<std::string>{"[1] {RuleInstance.moBasicInfo_ParameterButtonClicked} Executing...",
                                      "[1] {RuleInstance.moBasicInfo_ParameterButtonClicked} Completed..."}));
  EXPECT_EQ(grep(log, "{RuleInstance.moBasicInfo_PropertyButtonClicked}"),
            (std::vector<std::string>{"[1] {RuleInstance.moBasicInfo_PropertyButtonClicked} Executing...",
                                      "[1] {RuleInstance.moBasicInfo_PropertyButtonClicked} Completed..."}));
  EXPECT_TRUE(grep(log, "[3]").empty());
}

}  // namespace
