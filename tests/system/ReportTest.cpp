// `mes-host report` on a site where three operators on two workstations cancelled scraps with two
// reasons through mes-host: two cancellations went through, one press stopped before the attribute
// change and one was left half-done (Lot_Scrap "N" with its scrap rows still active). Each format is read
// back the way its reader reads it (the table by its display columns, CSV by an RFC 4180 parser, JSON by a
// JSON parser) and compared field by field with the site's records.
#include <gtest/gtest.h>

#include <csv.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "SystemSite.h"
#include "cancellations/ReportFormats.h"

using namespace system_test;

namespace {

// One row of the report as every format carries it; lists are joined with ";".
struct Row {
  std::string lot, user, workstation, reason, english, chinese, comment, key, scraps, complete, missing,
      consistent, state;
  friend bool operator==(const Row&, const Row&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Row& r) {
    return o << "{" << r.lot << ", " << r.user << ", " << r.workstation << ", " << r.reason << ", "
             << r.english << ", " << r.chinese << ", " << r.comment << ", " << r.key << ", " << r.scraps
             << ", " << r.complete << ", " << r.missing << "}";
  }
};

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ";" : "") + parts[i];
  return out;
}

std::vector<std::string> split(const std::string& s, const std::string& separator) {
  std::vector<std::string> parts;
  if (s.empty()) return parts;
  std::size_t start = 0;
  for (std::size_t at = s.find(separator); at != std::string::npos; at = s.find(separator, start)) {
    parts.push_back(s.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(s.substr(start));
  return parts;
}

std::vector<Row> fromJson(const std::string& text) {
  std::vector<Row> rows;
  for (const auto& o : nlohmann::json::parse(text)) {
    std::vector<std::string> ids;
    for (const auto& s : o["scraps"]) ids.push_back(std::to_string(s["id"].get<long long>()));
    rows.push_back({o["lot"], o["user"], o["workstation"], o["reason_code"], o["description_eng"],
                    o["description_chi"], o["comment"], o["group_history_key"], joined(ids),
                    o["complete"].get<bool>() ? "yes" : "no",
                    joined(o["missing"].get<std::vector<std::string>>()),
                    o["consistent"].get<bool>() ? "yes" : "no", o["state"]});
  }
  return rows;
}

std::vector<Row> fromCsv(const std::string& text) {
  struct Reader {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
  } reader;
  csv_parser parser;
  csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
  auto field = [](void* data, std::size_t size, void* self) {
    static_cast<Reader*>(self)->fields.emplace_back(static_cast<const char*>(data), size);
  };
  auto end = [](int, void* self) {
    auto* r = static_cast<Reader*>(self);
    r->records.push_back(std::move(r->fields));
    r->fields.clear();
  };
  EXPECT_EQ(csv_parse(&parser, text.data(), text.size(), field, end, &reader), text.size());
  EXPECT_EQ(csv_fini(&parser, field, end, &reader), 0);
  csv_free(&parser);
  std::vector<Row> rows;
  if (reader.records.empty()) return rows;
  const std::vector<std::string>& header = reader.records[0];
  for (std::size_t i = 1; i < reader.records.size(); ++i) {
    std::map<std::string, std::string> f;
    for (std::size_t c = 0; c < header.size() && c < reader.records[i].size(); ++c)
      f[header[c]] = reader.records[i][c];
    rows.push_back({f["lot"], f["user"], f["workstation"], f["reason_code"], f["description_eng"],
                    f["description_chi"], f["comment"], f["group_history_key"], f["scraps"], f["complete"],
                    f["missing"], f["consistent"], f["state"]});
  }
  return rows;
}

// The table's cells, cut where the heading's columns begin, counted in display columns.
std::vector<Row> fromTable(const std::string& text) {
  std::vector<std::string> lines = split(text, "\n");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() < 2) return {};
  const std::string heading = lines[0];
  const std::vector<std::string> names = {"Time",   "Lot",     "User",    "Workstation",
                                          "Reason", "English", "Chinese", "Comment",
                                          "Scraps", "Records", "State",   "Group history key"};
  std::vector<std::size_t> starts;
  for (const std::string& name : names) starts.push_back(heading.find(name));  // the heading is ASCII
  auto trimmed = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  std::vector<Row> rows;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {  // the last line counts the rows
    const std::string& line = lines[i];
    std::vector<std::string> cells(names.size());
    std::size_t column = 0, cell = 0, at = 0;
    while (at < line.size()) {
      std::size_t next = at + 1;
      while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80) ++next;
      while (cell + 1 < starts.size() && column >= starts[cell + 1]) ++cell;
      const std::string character = line.substr(at, next - at);
      cells[cell] += character;
      column += meshost::displayWidth(character);
      at = next;
    }
    for (auto& c : cells) c = trimmed(c);
    const std::string records = cells[9];
    const bool complete = records == "complete";
    std::string missing;
    if (!complete && records.rfind("missing ", 0) == 0) missing = joined(split(records.substr(8), ", "));
    // A state that is not consistent is marked "!! ".
    const bool marked = cells[10].rfind("!! ", 0) == 0;
    rows.push_back({cells[1], cells[2], cells[3], cells[4], cells[5], cells[6], cells[7], cells[11],
                    joined(split(cells[8], ",")), complete ? "yes" : "no", missing, marked ? "no" : "yes",
                    marked ? cells[10].substr(3) : cells[10]});
  }
  return rows;
}

std::string okScript(const std::string& reason, const std::string& comment) {
  return "pick cboReasonCode " + reason + "\ntype txtComments " + comment +
         "\nclick cmdOK\nexpect Cancel Scrap Successful !!\n";
}

}  // namespace

TEST(Report, ShowsEveryCancellationInEachFormatAndFlagsTheHalfDoneOne) {
  SystemSite site;
  // A site on which nothing was cancelled yet: the demo's own history goes.
  for (const char* statement :
       {"DELETE FROM FW_ATTRIBUTE_HISTORY", "DELETE FROM FW_WIP_HISTORY", "DELETE FROM MES_TXN_REASON",
        "UPDATE MES_SCRAP SET DELETEFLAG = 'N', GROUPHISTKEY_CANCEL = NULL, CANCELDATE = NULL, "
        "CANCELUSER = NULL"})
    site.execute(statement);

  site.setIni("Host", "ClientId", "WS01.1234");
  auto run = site.run({"LOT-A001"}, okScript("CS01", "复判合格, \"ok\""), "op01");
  ASSERT_EQ(run.lines().back(), "Result: PASS") << run.out << run.err;
  site.setIni("Host", "ClientId", "WS02.0002");
  run = site.run({"LOT-A004"}, okScript("CS02", "re-inspected"), "eng01");
  ASSERT_EQ(run.lines().back(), "Result: PASS") << run.out << run.err;
  // LOT-D001 has no Lot_Scrap attribute: the press stops after the history record and the reason row.
  run = site.run({"LOT-D001"},
                 "pick cboReasonCode CS01\ntype txtComments half\nclick cmdOK\nclick cmdCancel\n", "op02");
  ASSERT_EQ(run.lines().back(), "Result: CANCEL") << run.out << run.err;
  // LOT-A002's scrap rows refuse the update: the press stops inside the database transaction, with
  // its history record, reason row and Lot_Scrap = "N" kept and its scrap rows still active.
  site.failStatements("UPDATE", "MES_SCRAP", "scrap rows locked", "OLD.SCRAPLOTID = 'LOT-A002'");
  site.setIni("Host", "ClientId", "WS01.1234");
  run = site.run({"LOT-A002"},
                 "pick cboReasonCode CS02\ntype txtComments locked\nclick cmdOK\nclick cmdCancel\n", "op02");
  ASSERT_EQ(run.lines().back(), "Result: CANCEL") << run.out << run.err;

  auto keyOf = [&](const std::string& lot) {
    return site.query("SELECT GROUPHISTKEY FROM FW_WIP_HISTORY WHERE LOTID = ?", {lot}).at(0).at(0).toText();
  };
  auto scrapsOf = [&](const std::string& lot) {
    std::vector<std::string> ids;
    for (const auto& row :
         site.query("SELECT SCRAP_ID FROM MES_SCRAP WHERE SCRAPLOTID = ? ORDER BY SCRAP_ID", {lot}))
      ids.push_back(std::to_string(row[0].toInteger()));
    return joined(ids);
  };
  const std::string misjudged = "Scrapped by misjudgement, passed review",
                    misjudgedChi = "误判报废，复判合格";
  const std::string passed = "Passed re-inspection, may continue", passedChi = "复检合格，可继续生产";
  // Went through.
  const Row a001{"LOT-A001",
                 "op01",
                 "WS01.1234",
                 "CS01",
                 misjudged,
                 misjudgedChi,
                 "复判合格, \"ok\"",
                 keyOf("LOT-A001"),
                 scrapsOf("LOT-A001"),
                 "yes",
                 "",
                 "yes",
                 "cancelled"};
  const Row a004{"LOT-A004",     "eng01",           "WS02.0002",          "CS02", passed, passedChi,
                 "re-inspected", keyOf("LOT-A004"), scrapsOf("LOT-A004"), "yes",  "",     "yes",
                 "cancelled"};
  // Stopped before the attribute change: records missing, yet consistent (the lot is still scrapped).
  const Row d001{"LOT-D001",
                 "op02",
                 "WS02.0002",
                 "CS01",
                 misjudged,
                 misjudgedChi,
                 "half",
                 keyOf("LOT-D001"),
                 "",
                 "no",
                 "Lot_Scrap;MES_SCRAP",
                 "yes",
                 "failed press"};
  // Half-done: flagged.
  const Row a002{"LOT-A002",
                 "op02",
                 "WS01.1234",
                 "CS02",
                 passed,
                 passedChi,
                 "locked",
                 keyOf("LOT-A002"),
                 "",
                 "no",
                 "MES_SCRAP",
                 "no",
                 "half-done: 3 scrap rows still active"};
  ASSERT_FALSE(a001.scraps.empty());
  ASSERT_FALSE(a004.scraps.empty());

  struct Format {
    const char* name;
    std::vector<Row> (*read)(const std::string&);
  };
  const std::vector<Format> formats = {{"table", fromTable}, {"csv", fromCsv}, {"json", fromJson}};
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    const RunResult report = site.mesHost({"report", "--format", format.name});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    EXPECT_EQ(format.read(report.out), (std::vector<Row>{a001, a004, d001, a002}));
  }

  struct Filtered {
    std::vector<std::string> arguments;
    std::vector<Row> rows;
  };
  const std::vector<Filtered> filters = {
      {{"--user", "op02"}, {d001, a002}}, {{"--reason", "CS02"}, {a004, a002}},
      {{"--lot", "LOT-A001"}, {a001}},    {{"--reason", "CS01", "--user", "op01"}, {a001}},
      {{"--from", "2999-01-01"}, {}},     {{"--to", "2000-12-31"}, {}},
  };
  for (const Filtered& f : filters) {
    std::vector<std::string> arguments = {"report", "--format", "json"};
    arguments.insert(arguments.end(), f.arguments.begin(), f.arguments.end());
    SCOPED_TRACE(joined(f.arguments));
    const RunResult report = site.mesHost(arguments);
    ASSERT_EQ(report.exitCode, 0) << report.err;
    EXPECT_EQ(fromJson(report.out), f.rows);
  }
}

TEST(Report, RefusesWhatItCannotUse) {
  SystemSite site;
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"report", "--format", "xml"},
                                                                     {"report", "--from", "2026-02-30"},
                                                                     {"report", "--to", "yesterday"}}) {
    const RunResult report = site.mesHost(arguments);
    EXPECT_EQ(report.exitCode, 2) << arguments.back();
    EXPECT_EQ(report.out, "");
    EXPECT_NE(report.err.find(arguments.back()), std::string::npos) << report.err;
  }
}
