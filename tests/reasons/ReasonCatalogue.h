// ReasonCatalogue: what the reason-code tests run against. A site database in a temporary folder,
// made from data/schema.sql and connected through the MES library as gMesDb, and the host's log
// file as gLogFile. Rows of MES_Reason_Code are added with add(); the log is read back with log().
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ado/Recordset.h"
#include "com/Ref.h"

namespace reasons_test {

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

struct LogLine {
  std::int32_t level = 0;
  std::string text;
  friend bool operator==(const LogLine&, const LogLine&) = default;
};

class ReasonCatalogue {
 public:
  // Creates the database and the log and installs them as gMesDb and gLogFile; gRecordset and
  // gTranslator start empty.
  ReasonCatalogue();
  // Clears the module-level references again and removes the folder.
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

  const std::filesystem::path& folder() const noexcept { return m_folder; }

 private:
  std::filesystem::path m_folder;
  std::filesystem::path m_database;
  std::filesystem::path m_logPath;
  std::size_t m_marked = 0;
};

// The two trace lines of a procedure of modMain that ended without failure.
std::vector<LogLine> completedNormally(const std::string& procedure);

// The recordset the catalogue query returns, built directly: for record sets the site table cannot
// hold (two rows with one code).
com::Ref<ado::Recordset> reasonRecordset(const std::vector<ReasonRow>& rows);

}  // namespace reasons_test
