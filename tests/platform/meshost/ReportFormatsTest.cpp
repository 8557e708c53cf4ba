// The report's three formats, read back the way their readers read them: CSV by a strict RFC 4180
// parser (libcsv), JSON by a JSON parser, the table by display columns.
#include <gtest/gtest.h>

#include <csv.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "RaisedFailure.h"
#include "ScopedEnv.h"
#include "cancellations/ReportFormats.h"
#include "com/Failure.h"

namespace {

using meshost::Cancellation;
using meshost::CancellationRecord;

// Two rows made to differ wherever the formats have to decide something: one with all its records
// and scrap rows, one with records missing, no scrap rows and no Chinese description. Quotes,
// commas, line breaks and control characters sit in the comments, where each format has to treat
// them in its own way.
std::vector<Cancellation> sampleRows() {
  Cancellation complete;
  complete.time = "2026-12-22 10:00:00";
  complete.lotId = "LOT-A001";
  complete.userName = "op01";
  complete.reasonCode = "CS01";
  complete.descriptionEng = "Scrapped by misjudgement, passed review";
  complete.descriptionChi = "误判报废，复判合格";
  complete.comment = "line one\r\nline \"two\", 第二行";
  complete.groupHisKey = "051.0000000000000000000000000121.021.0001.++++++++++++++++WS01.1234+";
  complete.workstation = "WS01.1234";
  // The second scrap has neither quantity nor reason code, so an unknown quantity can be told from
  // zero.
  complete.scraps = {{7, "2026-12-01 08:00:00", "op09", 5, "SC01"},
                     {9, "2026-12-02 08:00:00", "op09", {}, ""}};
  complete.hasWipHistory = complete.hasReasonRow = complete.hasLotScrapChange = true;
  complete.consistent = true;
  complete.state = "cancelled";

  Cancellation halfDone;
  halfDone.time = "2026-12-22 11:00:00";
  halfDone.lotId = "LOT-D001";
  halfDone.userName = "王小明";
  halfDone.comment = "\x1B]0;pwned\x07";
  halfDone.reasonCode = "CS02";
  halfDone.groupHisKey = "051.0000000000000000000000000122.021.0001.+++++++++++++++++WS02.01+";
  halfDone.workstation = "WS02.01";
  halfDone.hasWipHistory = true;
  // The flags of these two records and the consistent flag are not set here, so they keep their
  // defaults.
  halfDone.missing = {CancellationRecord::ReasonRow, CancellationRecord::ScrapRows};
  halfDone.state = "half-done: 1 scrap row still active";
  return {complete, halfDone};
}

// Collects what libcsv reports through plain C callbacks; the void pointer they receive is this
// object. Fields gather in row until the end of the record moves them into rows.
struct CsvReader {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  // libcsv passes a length and promises no closing zero, so the text is built from both values.
  static void field(void* data, std::size_t size, void* self) {
    static_cast<CsvReader*>(self)->row.emplace_back(static_cast<const char*>(data), size);
  }
  static void end(int, void* self) {
    auto* reader = static_cast<CsvReader*>(self);
    reader->rows.push_back(std::move(reader->row));
    // A vector that has been moved from is valid but its content is unspecified, so it is emptied
    // before the next record.
    reader->row.clear();
  }
};

std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  csv_parser parser;
  // Strict mode makes a stray quote an error where libcsv would otherwise accept it; the second
  // flag does the same for a quoted field still open at the end.
  EXPECT_EQ(csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI), 0);
  CsvReader reader;
  // csv_parse returns the number of bytes it has used; a smaller number than the size means that
  // it stopped at an error.
  EXPECT_EQ(csv_parse(&parser, text.data(), text.size(), CsvReader::field, CsvReader::end, &reader),
            text.size())
      << csv_strerror(csv_error(&parser));
  // Hands over a last record that has no line end, so it needs the same callbacks and the same
  // reader as the call above.
  EXPECT_EQ(csv_fini(&parser, CsvReader::field, CsvReader::end, &reader), 0);
  csv_free(&parser);
  return reader.rows;
}

TEST(ReportFormats, CsvIsRfc4180AndKeepsEveryTextWhole) {
  const std::string text = meshost::reportCsv(sampleRows());
  // Every record ends with CRLF, the last one included.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  const auto rows = parseCsv(text);
  // The header and two records: the line break inside the quoted comment does not start a new one.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"time", "lot", "user", "workstation", "reason_code", "description_eng",
                                      "description_chi", "comment", "group_history_key", "scraps", "complete",
                                      "missing", "consistent", "state"}));
  // The comment comes back with its line break and single quotes, so the quoting is fully undone
  // by the parser. The ids of the two scraps, 7 and 9, share one field, parted by a semicolon.
  EXPECT_EQ(rows[1],
            (std::vector<std::string>{"2026-12-22 10:00:00", "LOT-A001", "op01", "WS01.1234", "CS01",
                                      "Scrapped by misjudgement, passed review", "误判报废，复判合格",
                                      "line one\r\nline \"two\", 第二行",
                                      "051.0000000000000000000000000121.021.0001.++++++++++++++++WS01.1234+",
                                      "7;9", "yes", "", "yes", "cancelled"}));
  EXPECT_EQ(rows[2][2], "王小明");
  EXPECT_EQ(rows[2][9], "");
  EXPECT_EQ(rows[2][10], "no");
  // The missing records appear under their table names and in the order in which the row lists
  // them.
  EXPECT_EQ(rows[2][11], "MES_TXN_REASON;MES_SCRAP");
  EXPECT_EQ(rows[2][12], "no");
  EXPECT_EQ(rows[2][13], "half-done: 1 scrap row still active");
}

// A stored text cannot run as a formula in a spreadsheet nor drive the terminal the file is shown
// on; the JSON of the same texts stays exact.
TEST(ReportFormats, CsvCellsCannotRunAsFormulasNorDriveATerminal) {
  struct Case {
    std::string stored, csv;
  };
  const std::vector<Case> cases = {
      {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
      {"+1+1", "'+1+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"a=b", "a=b"},                                           // only a formula's first character counts
      {"\t=1", "\\t=1"},                                        // escaped: no longer a formula
      {"\x1B[2Jcleared", "\\x1B[2Jcleared"},                    // a terminal's control sequence
      {"abc\xE2\x80\xAEgpj.exe", "abc\\u202Egpj.exe"},          // a right-to-left override
      {"one\r\ntwo\nthree\rfour", "one\r\ntwo\nthree\\rfour"},  // line breaks kept, a lone CR not
      {"误判报废", "误判报废"},
  };
  for (const Case& c : cases) {
    std::vector<Cancellation> rows = sampleRows();
    rows[0].comment = c.stored;
    rows[0].lotId = c.stored;
    const auto csv = parseCsv(meshost::reportCsv(rows));
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[1][1], c.csv) << c.stored;
    EXPECT_EQ(csv[1][7], c.csv) << c.stored;
    EXPECT_EQ(nlohmann::json::parse(meshost::reportJson(rows))[0]["comment"], c.stored);
  }
}

TEST(ReportFormats, JsonIsAnArrayOfObjects) {
  // Text that is no valid JSON makes parse throw, which fails the test.
  const auto json = nlohmann::json::parse(meshost::reportJson(sampleRows()));
  ASSERT_TRUE(json.is_array());
  ASSERT_EQ(json.size(), 2u);
  const auto& first = json[0];
  EXPECT_EQ(first["comment"], "line one\r\nline \"two\", 第二行");
  EXPECT_EQ(first["description_chi"], "误判报废，复判合格");
  EXPECT_EQ(first["workstation"], "WS01.1234");
  EXPECT_EQ(first["complete"], true);
  EXPECT_EQ(first["missing"], nlohmann::json::array());
  ASSERT_EQ(first["scraps"].size(), 2u);
  EXPECT_EQ(first["scraps"][0], (nlohmann::json{{"id", 7},
                                                {"scrap_date", "2026-12-01 08:00:00"},
                                                {"scrap_user", "op09"},
                                                {"quantity", 5},
                                                {"reason_code", "SC01"}}));
  // The unknown quantity stays in the object as null; it is neither left out nor written as 0.
  EXPECT_TRUE(first["scraps"][1]["quantity"].is_null());
  EXPECT_EQ(json[1]["user"], "王小明");
  EXPECT_EQ(json[1]["complete"], false);
  EXPECT_EQ(json[1]["missing"], (nlohmann::json{"MES_TXN_REASON", "MES_SCRAP"}));
  EXPECT_EQ(first["consistent"], true);
  EXPECT_EQ(first["state"], "cancelled");
  EXPECT_EQ(json[1]["consistent"], false);
  EXPECT_EQ(json[1]["state"], "half-done: 1 scrap row still active");
  // Without any rows the output is still a valid, empty array.
  EXPECT_EQ(meshost::reportJson({}), "[]\n");
}

// Columns line up on a terminal, where a Chinese character takes two columns.
TEST(ReportFormats, TableColumnsLineUpByDisplayWidth) {
  std::istringstream in(meshost::reportTable(sampleRows()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // A heading, two rows and the totals. A raw line break from the comment would make it more.
  ASSERT_EQ(lines.size(), 4u);
  // The half-done row counts twice, as incomplete and as inconsistent, since the two are judged
  // separately.
  EXPECT_EQ(lines[3], "2 cancellations, 1 incomplete, 1 inconsistent");
  // Where the Workstation column starts, counted in display columns.
  auto columnOf = [](const std::string& line, const std::string& cell) {
    return meshost::displayWidth(line.substr(0, line.find(cell)));
  };
  const std::size_t at = columnOf(lines[0], "Workstation");
  EXPECT_EQ(columnOf(lines[1], "WS01.1234"), at);
  // The name takes 9 bytes but 6 columns, so padding by bytes would shift this cell.
  EXPECT_EQ(columnOf(lines[2], "WS02.01"), at);  // after the user 王小明
  // A line break inside a comment stays inside its cell, and no control character reaches the terminal.
  EXPECT_NE(lines[1].find("line one\\r\\nline \"two\""), std::string::npos);
  EXPECT_NE(lines[2].find("\\x1B]0;pwned\\x07"), std::string::npos);
  EXPECT_NE(lines[2].find("missing MES_TXN_REASON, MES_SCRAP"), std::string::npos);
  EXPECT_EQ(columnOf(lines[1], "cancelled"), columnOf(lines[0], "State"));
  // The mark in front of an inconsistent state belongs to the cell and starts at the column's
  // edge.
  EXPECT_EQ(columnOf(lines[2], "!! half-done: 1 scrap row still active"), columnOf(lines[0], "State"));
}

// The array is written an object at a time; the text is the one a JSON library writes for the
// whole array at once (indent 2, texts that are not UTF-8 shown with U+FFFD).
TEST(ReportFormats, JsonWrittenRowByRowIsTheWholeArraysText) {
  std::vector<Cancellation> rows = sampleRows();
  rows.push_back(rows[0]);
  rows.back().comment = "bytes \xFF\xFE of another code";
  nlohmann::ordered_json whole = nlohmann::ordered_json::parse(meshost::reportJson(sampleRows()));
  whole.push_back(whole[0]);
  whole.back()["comment"] = "bytes \xEF\xBF\xBD\xEF\xBF\xBD of another code";
  EXPECT_EQ(meshost::reportJson(rows), whole.dump(2) + "\n");
}

// Rows reach the output as they are added; only the table waits for its last row, since its
// columns are as wide as their widest cell whichever row holds it.
TEST(ReportFormats, RowsGoOutAsTheyComeAndTheTableAtTheEnd) {
  std::vector<Cancellation> rows = sampleRows();
  rows.push_back(rows[0]);
  rows.back().lotId = "LOT-WITH-A-LONGER-NAME-THAN-THE-OTHERS";
  for (const auto format : {meshost::ReportFormat::Csv, meshost::ReportFormat::Json}) {
    std::ostringstream out;
    const auto writer = meshost::reportWriter(format, out);
    writer->add(rows[0]);
    EXPECT_NE(out.str().find("LOT-A001"), std::string::npos);
    writer->add(rows[1]);
    EXPECT_NE(out.str().find("LOT-D001"), std::string::npos);
  }
  std::ostringstream out;
  const auto writer = meshost::reportWriter(meshost::ReportFormat::Table, out);
  for (const Cancellation& c : rows) writer->add(c);
  EXPECT_EQ(out.str(), "");
  writer->finish();
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], "3 cancellations, 1 incomplete, 1 inconsistent");
  const std::size_t user = lines[0].find("User");
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(lines[i].find(i == 2 ? "王小明" : "op01"), user) << lines[i];
}

TEST(ReportFormats, ATableWithoutRoomForItsCellsIsAFailure) {
  test_support::ScopedEnv tmp("TMPDIR", "/nonexistent/folder");
  const auto failure = test_support::failureOf([] { meshost::reportTable(sampleRows()); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number(), com::failures::FileAccessError);
  EXPECT_NE(failure->description().find("/nonexistent/folder"), std::string::npos) << failure->description();
}

TEST(ReportFormats, DisplayWidthCountsWideCharactersTwice) {
  // Four Chinese characters at two columns and four ASCII ones at one give 12. An e with a
  // combining accent is two code points in one column; full-width Latin letters and Korean
  // syllables take two columns each.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0},     {"LOT-A001", 8},  {"王小明", 6}, {"复判合格, ok", 12},
      {"ＡＢ", 4}, {"e\xCC\x81", 1}, {"한국", 4},
  };
  for (const auto& [text, width] : cases) EXPECT_EQ(meshost::displayWidth(text), width) << text;
}

}  // namespace
