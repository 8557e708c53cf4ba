// ReportFormats: a cancellation report as a table for people, as CSV (RFC 4180: every field
// quoted, CRLF line ends, a header row) and as a JSON array of objects. Texts stay UTF-8 as they
// are in the database. JSON keeps every text exact. The table shows every control character and
// direction mark escaped (\n, \xHH, \u202E, ...), as terminalSafe does; CSV escapes them alike but
// keeps a field's line breaks (LF, CRLF), and puts a "'" before a field that starts with "=", "+",
// "-" or "@", so that a spreadsheet shows it as text rather than run it as a formula. The CSV
// header names and the JSON member names are the same:
//   time, lot, user, workstation, reason_code, description_eng, description_chi, comment,
//   group_history_key, scraps, complete, missing, consistent, state
// In CSV, scraps are the cancelled scrap ids and missing the missing records, each list joined
// with ";", complete and consistent "yes" or "no". In JSON, scraps are objects (id, scrap_date,
// scrap_user, quantity, reason_code), missing is an array of record names, complete and consistent
// booleans. The table marks a state that is not consistent with "!! " and ends with a line that
// counts the rows, the incomplete and the inconsistent ones.
//
// A ReportWriter writes a report row by row as the rows come, holding none of them: CSV and JSON
// go out row by row; the table, whose columns are as wide as their widest cell, keeps its cells
// in a temporary file (deleted when it goes) and writes them out at the end.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cancellations/CancellationReport.h"

namespace meshost {

enum class ReportFormat { Table, Csv, Json };

class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  virtual void add(const Cancellation& row) = 0;
  // Writes what is left: the end of the JSON array, the whole table. A temporary file that cannot
  // be written or read back raises failure 75 (FileAccessError), in add or here.
  virtual void finish() = 0;
};

std::unique_ptr<ReportWriter> reportWriter(ReportFormat format, std::ostream& out);

// A whole report as one text.
std::string reportText(ReportFormat format, const std::vector<Cancellation>& rows);
std::string reportTable(const std::vector<Cancellation>& rows);
std::string reportCsv(const std::vector<Cancellation>& rows);
std::string reportJson(const std::vector<Cancellation>& rows);

// Columns a text takes on a terminal: East Asian wide and full-width characters take two, combining
// marks none, every other character one.
std::size_t displayWidth(const std::string& utf8);

}  // namespace meshost
