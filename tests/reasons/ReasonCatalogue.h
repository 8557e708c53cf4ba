// ReasonCatalogue: what the reason-code tests run against. A site database of the test run's engine
// (SiteDatabaseFile, the schema only) connected through the MES library as gMesDb, and the host's
// log file as gLogFile. Rows of MES_Reason_Code are added with add() through a connection of the
// test's own; the log is read back with log(). The object owns the database and the log.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostLog.h"
#include "SiteDatabaseFile.h"
#include "SiteSql.h"
#include "ado/Recordset.h"
#include "com/Ref.h"

namespace reasons_test {

using test_support::LogLine;

// One row of MES_Reason_Code; an empty optional is stored as NULL.
struct ReasonRow {
  std::optional<std::string> category = "OV_CancelScrap";
  std::optional<std::string> code = std::nullopt;
  std::optional<std::string> chinese = std::nullopt;
  std::optional<std::string> english = std::nullopt;
  std::optional<std::string> customerFlag = "N";
  std::optional<std::string> deleteFlag = "N";
  std::optional<std::string> reasonClass = std::nullopt;
  std::optional<std::string> station = std::nullopt;
};

class ReasonCatalogue {
 public:
  // Creates the database and the log and installs them as gMesDb and gLogFile; gRecordset and
  // gTranslator start empty.
  ReasonCatalogue();
  // Clears the module-level references again; the database and its folder go.
  ~ReasonCatalogue();
  ReasonCatalogue(const ReasonCatalogue&) = delete;
  ReasonCatalogue& operator=(const ReasonCatalogue&) = delete;

  void add(const ReasonRow& row);
  void add(const std::vector<ReasonRow>& rows);

  // The lines written to the log so far, without their time stamps.
  std::vector<LogLine> log() const;
  // The lines written since the last call of mark().
  std::vector<LogLine> logSinceMark() const;
  void mark();

  std::filesystem::path folder() const { return m_site.folder(); }

 private:
  test_support::SiteDatabaseFile m_site;
  std::unique_ptr<test_support::SiteSql> m_rows;
  std::filesystem::path m_logPath;
  std::size_t m_marked = 0;
};

// The two trace lines of a procedure of modMain that ended without failure.
std::vector<LogLine> completedNormally(const std::string& procedure);

// The recordset the catalogue query returns, built directly: for record sets the site table cannot
// hold (two rows with one code).
com::Ref<ado::Recordset> reasonRecordset(const std::vector<ReasonRow>& rows);

}  // namespace reasons_test
