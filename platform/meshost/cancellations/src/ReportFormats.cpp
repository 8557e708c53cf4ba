#include "cancellations/ReportFormats.h"

#include <QChar>
#include <QList>
#include <QString>

#include <csv.h>
#include <nlohmann/json.hpp>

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

std::string padded(const std::string& s, std::size_t width) {
  const std::size_t w = displayWidth(s);
  return w >= width ? s : s + std::string(width - w, ' ');
}

std::string csvField(const std::string& value) {
  // csv_write2 quotes the field and doubles the quotes in it; the result is at most 2n + 2 bytes.
  std::string out(value.size() * 2 + 2, '\0');
  out.resize(csv_write2(out.data(), out.size(), value.data(), value.size(), '"'));
  return out;
}

std::string csvRow(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + csvField(fields[i]);
  return line + "\r\n";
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
  std::size_t width = 0;
  for (char32_t c : QString::fromStdString(utf8).toUcs4()) {
    const auto category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing) continue;
    width += isWide(c) ? 2 : 1;
  }
  return width;
}

std::string reportTable(const std::vector<Cancellation>& rows) {
  const std::vector<std::string> headings = {"Time",   "Lot",     "User",    "Workstation",
                                             "Reason", "English", "Chinese", "Comment",
                                             "Scraps", "Records", "State",   "Group history key"};
  std::vector<std::vector<std::string>> cells;
  std::size_t incomplete = 0, inconsistent = 0;
  for (const Cancellation& c : rows) {
    incomplete += !c.complete();
    inconsistent += !c.consistent;
    std::vector<std::string> row = {c.time,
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
    // The texts come from the site database and go to a terminal.
    for (std::string& cell : row) cell = com::text::terminalSafe(cell);
    cells.push_back(std::move(row));
  }
  std::vector<std::size_t> widths;
  for (const std::string& h : headings) widths.push_back(displayWidth(h));
  for (const auto& row : cells)
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], displayWidth(row[i]));

  auto line = [&](const std::vector<std::string>& row) {
    std::string out;
    for (std::size_t i = 0; i < row.size(); ++i)
      out += i + 1 < row.size() ? padded(row[i], widths[i]) + "  " : row[i];
    return out + "\n";
  };
  std::string out = line(headings);
  for (const auto& row : cells) out += line(row);
  out += std::to_string(rows.size()) + (rows.size() == 1 ? " cancellation" : " cancellations") + ", " +
         std::to_string(incomplete) + " incomplete, " + std::to_string(inconsistent) + " inconsistent\n";
  return out;
}

std::string reportCsv(const std::vector<Cancellation>& rows) {
  std::string out = csvRow(FieldNames);
  for (const Cancellation& c : rows)
    out +=
        csvRow({c.time, c.lotId, c.userName, c.workstation, c.reasonCode, c.descriptionEng, c.descriptionChi,
                c.comment, c.groupHisKey, joined(scrapIds(c), ";"), c.complete() ? "yes" : "no",
                joined(missingNames(c), ";"), c.consistent ? "yes" : "no", c.state});
  return out;
}

std::string reportJson(const std::vector<Cancellation>& rows) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const Cancellation& c : rows) {
    nlohmann::ordered_json scraps = nlohmann::ordered_json::array();
    for (const CancelledScrap& s : c.scraps)
      scraps.push_back({{"id", s.scrapId},
                        {"scrap_date", s.scrapDate},
                        {"scrap_user", s.scrapUser},
                        {"quantity", s.quantity ? nlohmann::ordered_json(*s.quantity) : nullptr},
                        {"reason_code", s.reasonCode}});
    array.push_back({{"time", c.time},
                     {"lot", c.lotId},
                     {"user", c.userName},
                     {"workstation", c.workstation},
                     {"reason_code", c.reasonCode},
                     {"description_eng", c.descriptionEng},
                     {"description_chi", c.descriptionChi},
                     {"comment", c.comment},
                     {"group_history_key", c.groupHisKey},
                     {"scraps", scraps},
                     {"complete", c.complete()},
                     {"missing", missingNames(c)},
                     {"consistent", c.consistent},
                     {"state", c.state}});
  }
  // Texts that are not UTF-8 (a site may hold such bytes) are shown with U+FFFD rather than failing.
  return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace meshost
