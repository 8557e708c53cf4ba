#include "cancellations/ReportFormats.h"

#include <QChar>
#include <QList>
#include <QString>

#include <csv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "com/Failure.h"
#include "com/Strings.h"

namespace meshost {

namespace {

bool isWide(char32_t c) {
  // East Asian Wide and Fullwidth blocks: Hangul Jamo, CJK radicals to Yi, Hangul syllables, CJK
  // compatibility, vertical and small forms, full-width forms, and the supplementary ideographs.
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x20000 && c <= 0x3FFFD);
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

std::vector<std::string> missingNames(const Cancellation& c) {
  std::vector<std::string> names;
  for (CancellationRecord record : c.missing) names.emplace_back(recordName(record));
  return names;
}

std::vector<std::string> scrapIds(const Cancellation& c) {
  std::vector<std::string> ids;
  for (const CancelledScrap& s : c.scraps) ids.push_back(std::to_string(s.scrapId));
  return ids;
}

// A CSV cell as it is safe to open: escaped as on a terminal except for its line breaks (LF or
// CRLF, which a quoted field keeps), and, when it starts with a character that makes a spreadsheet
// read it as a formula ("=", "+", "-", "@"), with a "'" in front, which shows it as text.
std::string csvCell(std::string_view value) {
  std::string cell;
  for (std::size_t start = 0;;) {
    const std::size_t lf = value.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? value.size() : lf;
    const bool crlf = lf != std::string_view::npos && end > start && value[end - 1] == '\r';
    cell += com::text::terminalSafe(value.substr(start, end - start - (crlf ? 1 : 0)));
    if (lf == std::string_view::npos) break;
    cell += crlf ? "\r\n" : "\n";
    start = lf + 1;
  }
  if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@'))
    cell.insert(0, 1, '\'');
  return cell;
}

void appendCsvField(std::string& line, const std::string& raw) {
  const std::string value = csvCell(raw);
  // csv_write2 quotes the field and doubles the quotes in it; the result is at most 2n + 2 bytes.
  const std::size_t at = line.size();
  line.resize(at + value.size() * 2 + 2);
  line.resize(at + csv_write2(line.data() + at, value.size() * 2 + 2, value.data(), value.size(), '"'));
}

void appendCsvRow(std::string& line, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    appendCsvField(line, fields[i]);
  }
  line += "\r\n";
}

const std::vector<std::string> FieldNames = {"time",
                                             "lot",
                                             "user",
                                             "workstation",
                                             "reason_code",
                                             "description_eng",
                                             "description_chi",
                                             "comment",
                                             "group_history_key",
                                             "scraps",
                                             "complete",
                                             "missing",
                                             "consistent",
                                             "state"};

}  // namespace

std::size_t displayWidth(const std::string& utf8) {
  // ASCII alone (most cells) takes a column a character.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return utf8.size();
  std::size_t width = 0;
  for (char32_t c : QString::fromStdString(utf8).toUcs4()) {
    const auto category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing) continue;
    width += isWide(c) ? 2 : 1;
  }
  return width;
}

namespace {

const std::vector<std::string> Headings = {"Time",   "Lot",     "User",    "Workstation",
                                           "Reason", "English", "Chinese", "Comment",
                                           "Scraps", "Records", "State",   "Group history key"};

void write(std::ostream& out, const std::string& text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The table's cells go to an unlinked temporary file as they come, each with its display width;
// finish() writes the heading, the rows read back and padded to the widest cell of each column,
// and the count.
class TableWriter final : public ReportWriter {
 public:
  explicit TableWriter(std::ostream& out) : m_out(out) {
    for (const std::string& h : Headings) m_widths.push_back(displayWidth(h));
  }
  ~TableWriter() override {
    if (m_spool) std::fclose(m_spool);
  }

  void add(const Cancellation& c) override {
    ++m_rows;
    m_incomplete += !c.complete();
    m_inconsistent += !c.consistent;
    const std::string cells[] = {c.time,
                                 c.lotId,
                                 c.userName,
                                 c.workstation,
                                 c.reasonCode,
                                 c.descriptionEng,
                                 c.descriptionChi,
                                 c.comment,
                                 joined(scrapIds(c), ","),
                                 c.complete() ? "complete" : "missing " + joined(missingNames(c), ", "),
                                 c.consistent ? c.state : "!! " + c.state,
                                 c.groupHisKey.empty() ? "(none)" : c.groupHisKey};
    m_record.clear();
    for (std::size_t i = 0; i < std::size(cells); ++i) {
      // The texts come from the site database and go to a terminal.
      const std::string cell = com::text::terminalSafe(cells[i]);
      const std::uint64_t width = displayWidth(cell), size = cell.size();
      m_widths[i] = std::max<std::size_t>(m_widths[i], width);
      m_record.append(reinterpret_cast<const char*>(&width), sizeof width);
      m_record.append(reinterpret_cast<const char*>(&size), sizeof size);
      m_record += cell;
    }
    if (std::fwrite(m_record.data(), 1, m_record.size(), spool()) != m_record.size()) spoolFailed("written");
  }

  void finish() override {
    line(Headings, {});
    if (m_spool) {
      if (std::fflush(m_spool) != 0 || std::fseek(m_spool, 0, SEEK_SET) != 0) spoolFailed("read back");
      std::vector<std::string> cells(Headings.size());
      std::vector<std::size_t> widths(Headings.size());
      for (std::size_t row = 0; row < m_rows; ++row) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
          std::uint64_t width = 0, size = 0;
          if (std::fread(&width, sizeof width, 1, m_spool) != 1 ||
              std::fread(&size, sizeof size, 1, m_spool) != 1)
            spoolFailed("read back");
          cells[i].resize(size);
          if (size && std::fread(cells[i].data(), 1, size, m_spool) != size) spoolFailed("read back");
          widths[i] = width;
        }
        line(cells, widths);
      }
    }
    write(m_out, std::to_string(m_rows) + (m_rows == 1 ? " cancellation" : " cancellations") + ", " +
                     std::to_string(m_incomplete) + " incomplete, " + std::to_string(m_inconsistent) +
                     " inconsistent\n");
  }

 private:
  std::FILE* spool() {
    if (!m_spool) {
      const char* tmpdir = std::getenv("TMPDIR");
      const std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
      std::string path = folder + "/mes-host-report-XXXXXX";
      const int fd = ::mkstemp(path.data());
      if (fd < 0) spoolFailed("made in " + folder);
      ::unlink(path.c_str());  // gone from the folder at once, and with the file when it is closed
      m_spool = ::fdopen(fd, "w+b");
      if (!m_spool) {
        ::close(fd);
        spoolFailed("opened");
      }
    }
    return m_spool;
  }

  [[noreturn]] void spoolFailed(const std::string& what) {
    const int error = errno;
    com::raise(com::failures::FileAccessError, "The temporary file of the report's table could not be " +
                                                   what +
                                                   (error ? std::string(": ") + std::strerror(error) : ""));
  }

  // One line; widths are the cells' display widths (of the headings when none are given).
  void line(const std::vector<std::string>& row, const std::vector<std::size_t>& widths) {
    m_line.clear();
    for (std::size_t i = 0; i < row.size(); ++i) {
      m_line += row[i];
      if (i + 1 == row.size()) break;
      const std::size_t w = widths.empty() ? displayWidth(row[i]) : widths[i];
      if (w < m_widths[i]) m_line.append(m_widths[i] - w, ' ');
      m_line += "  ";
    }
    m_line += '\n';
    write(m_out, m_line);
  }

  std::ostream& m_out;
  std::FILE* m_spool = nullptr;
  std::vector<std::size_t> m_widths;
  std::size_t m_rows = 0, m_incomplete = 0, m_inconsistent = 0;
  std::string m_record, m_line;
};

class CsvWriter final : public ReportWriter {
 public:
  explicit CsvWriter(std::ostream& out) : m_out(out) {
    appendCsvRow(m_line, FieldNames);
    write(m_out, m_line);
  }
  void add(const Cancellation& c) override {
    m_line.clear();
    appendCsvRow(
        m_line, {c.time, c.lotId, c.userName, c.workstation, c.reasonCode, c.descriptionEng, c.descriptionChi,
                 c.comment, c.groupHisKey, joined(scrapIds(c), ";"), c.complete() ? "yes" : "no",
                 joined(missingNames(c), ";"), c.consistent ? "yes" : "no", c.state});
    write(m_out, m_line);
  }
  void finish() override {}

 private:
  std::ostream& m_out;
  std::string m_line;
};

// The array as nlohmann's dump with an indent of 2 writes it, one element at a time. The layout
// (members in order, two blanks per level) is written here; each text is the library's own dump
// of it, so escaping and the U+FFFD of bytes that are not UTF-8 are the library's.
class JsonWriter final : public ReportWriter {
 public:
  explicit JsonWriter(std::ostream& out) : m_out(out) {}
  void add(const Cancellation& c) override {
    m_text = m_first ? "[\n  {" : ",\n  {";
    m_first = false;
    m_member = 0;
    text("time", c.time, 4);
    text("lot", c.lotId, 4);
    text("user", c.userName, 4);
    text("workstation", c.workstation, 4);
    text("reason_code", c.reasonCode, 4);
    text("description_eng", c.descriptionEng, 4);
    text("description_chi", c.descriptionChi, 4);
    text("comment", c.comment, 4);
    text("group_history_key", c.groupHisKey, 4);
    key("scraps", 4);
    if (c.scraps.empty()) {
      m_text += "[]";
    } else {
      m_text += '[';
      const int members = m_member;  // of the object, which go on after the scraps
      for (std::size_t i = 0; i < c.scraps.size(); ++i) {
        const CancelledScrap& scrap = c.scraps[i];
        m_text += i ? ",\n      {" : "\n      {";
        m_member = 0;
        key("id", 8);
        m_text += std::to_string(scrap.scrapId);
        text("scrap_date", scrap.scrapDate, 8);
        text("scrap_user", scrap.scrapUser, 8);
        key("quantity", 8);
        m_text += scrap.quantity ? std::to_string(*scrap.quantity) : "null";
        text("reason_code", scrap.reasonCode, 8);
        m_text += "\n      }";
      }
      m_text += "\n    ]";
      m_member = members;
    }
    key("complete", 4);
    m_text += c.complete() ? "true" : "false";
    key("missing", 4);
    if (c.missing.empty()) {
      m_text += "[]";
    } else {
      for (std::size_t i = 0; i < c.missing.size(); ++i) {
        m_text += i ? ",\n      " : "[\n      ";
        m_text += dumped(recordName(c.missing[i]));
      }
      m_text += "\n    ]";
    }
    key("consistent", 4);
    m_text += c.consistent ? "true" : "false";
    text("state", c.state, 4);
    m_text += "\n  }";
    write(m_out, m_text);
  }
  void finish() override { write(m_out, m_first ? "[]\n" : "\n]\n"); }

 private:
  // A member's name, after the member before it, at its indent.
  void key(const char* name, std::size_t indent) {
    m_text += m_member++ ? ",\n" : "\n";
    m_text.append(indent, ' ');
    m_text += '"';
    m_text += name;
    m_text += "\": ";
  }
  void text(const char* name, const std::string& value, std::size_t indent) {
    key(name, indent);
    m_text += dumped(value);
  }
  // Texts that are not UTF-8 (a site may hold such bytes) are shown with U+FFFD rather than failing.
  std::string dumped(const std::string& value) {
    m_value = value;
    return m_value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  std::ostream& m_out;
  bool m_first = true;
  int m_member = 0;
  nlohmann::json m_value;
  std::string m_text;
};

}  // namespace

std::unique_ptr<ReportWriter> reportWriter(ReportFormat format, std::ostream& out) {
  switch (format) {
    case ReportFormat::Table:
      return std::make_unique<TableWriter>(out);
    case ReportFormat::Csv:
      return std::make_unique<CsvWriter>(out);
    case ReportFormat::Json:
      break;
  }
  return std::make_unique<JsonWriter>(out);
}

std::string reportText(ReportFormat format, const std::vector<Cancellation>& rows) {
  std::ostringstream out;
  const std::unique_ptr<ReportWriter> writer = reportWriter(format, out);
  for (const Cancellation& c : rows) writer->add(c);
  writer->finish();
  return out.str();
}

std::string reportTable(const std::vector<Cancellation>& rows) {
  return reportText(ReportFormat::Table, rows);
}

std::string reportCsv(const std::vector<Cancellation>& rows) {
  return reportText(ReportFormat::Csv, rows);
}

std::string reportJson(const std::vector<Cancellation>& rows) {
  return reportText(ReportFormat::Json, rows);
}

}  // namespace meshost
