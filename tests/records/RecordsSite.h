// RecordsSite: what the transaction records run against in a test - a workstation in the test
// process (RuleWorkstation: a site database of the test run's engine made from the schema, a real
// host on it with its INI file, log file, lot store and framework objects, and the rule's own
// database connection), with the module-level references pointing at them as PreExecute leaves
// them. The group history key module starts as just loaded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostLog.h"
#include "RuleWorkstation.h"
#include "com/Ref.h"
#include "host/FwObjects.h"
#include "host/MesDatabase.h"
#include "hostobjects/Host.h"
#include "hostobjects/HostObjects.h"
#include "sitestore/LotStore.h"

namespace records_test {

using test_support::connectRuleDatabase;
using test_support::LogLine;

class RecordsSite : public ::testing::Test {
 protected:
  static constexpr const char* kClientId = "WS01.1234";
  static constexpr const char* kUser = "op1";

  void SetUp() override;
  void TearDown() override;

  meshost::LotStore& store() { return host->store(); }
  // The host's lot object for a lot of the store.
  com::Ref<host::FwLot> lotObject(const std::string& lotId);
  // The lot's MES_LOT_INFO row as it stood before any run: status "old", written long ago by "nobody".
  void addLotInfoRow(const std::string& lotId);
  struct LotInfoRow {
    std::string status, modifyDate, modifyUser;
  };
  std::optional<LotInfoRow> lotInfoRow(const std::string& lotId);
  std::string serverTime();
  // The host's framework objects as another workstation with this client id would hand them over:
  // the same store and user, its own client object.
  com::Ref<host::FwObjects> workstation(const std::string& clientId);

  // Statements on the site database through the host's connection.
  void sql(const std::string& statement, const host::Values& values = {});
  ado::Variant value(const std::string& query, const host::Values& values = {});
  std::int64_t sequenceLastValue();
  void setNextSequenceValue(std::int64_t next);

  // Lines of the host's log, and the trace lines one procedure ("{module.procedure} ..." and the
  // detail lines of its error blocks) wrote, in order.
  std::vector<LogLine> logLines() const;
  std::vector<LogLine> traceOf(const std::string& module, const std::string& procedure) const;
  // The "Error Line=" value of the procedure's last error block, nullopt when it wrote none.
  std::optional<std::int32_t> lastErrorLine(const std::string& module, const std::string& procedure) const;
  std::optional<std::string> lastErrorNumber(const std::string& module, const std::string& procedure) const;
  std::optional<std::string> lastErrorDescription(const std::string& module,
                                                  const std::string& procedure) const;

  std::unique_ptr<test_support::RuleWorkstation> station;  // this workstation
  std::string logPath;
  meshost::Host* host = nullptr;

 private:
  std::optional<std::string> lastErrorDetail(const std::string& module, const std::string& procedure,
                                             const std::string& label) const;
};

}  // namespace records_test
