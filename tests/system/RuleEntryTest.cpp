// The rule entry end to end: mes-host loads the real module through the registry, the operator
// cancels, and the host reads the result.
#include <gtest/gtest.h>

#include "SystemSite.h"

using system_test::grep;
using system_test::SystemSite;

TEST(RuleEntry, CancelEndsTheRunWithCancelAndTracesEachProcedure) {
  SystemSite site;
  const auto run = site.run({"LOT-A001"}, "click cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  ASSERT_FALSE(run.lines().empty());
  EXPECT_EQ(run.lines().back(), "Result: CANCEL");

  // Entry and completion of each procedure, in this order, at level 1.
  const std::vector<std::string> expected = {
      "[1] {RuleInstance.PreExecute} Executing...", "[1] {RuleInstance.PreExecute} Completed...",
      "[1] {RuleInstance.Execute} Executing...",    "[1] {frmMain.cmdCancel_Click} Executing...",
      "[1] {frmMain.cmdCancel_Click} Completed...", "[1] {RuleInstance.Execute} Completed...",
  };
  const auto log = site.logLines();
  std::size_t at = 0;
  for (const auto& line : log)
    if (at < expected.size() && line == expected[at]) ++at;
  EXPECT_EQ(at, expected.size()) << "missing or out of order: " << (at < expected.size() ? expected[at] : "");
  EXPECT_TRUE(grep(log, "[3]").empty());
}
