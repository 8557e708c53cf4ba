// Alarm messages taken apart, shown, and kept in a real site database's MES_ALARM.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ConnectedDatabase.h"
#include "alarms/AlarmMessage.h"
#include "alarms/AlarmStore.h"

namespace {

using meshost::AlarmMessage;

// Follows alarm messages from the raw text of the bus to their stored form. parseAlarm splits a
// message into fields, alarmJson and alarmText present them, and AlarmStore writes them to the
// site database and lists them again. Parsed holds the fields expected from one message, to be
// compared one by one with what the parser returned. A message that does not fit the pattern is
// still kept and shown, with isAlarm false.
struct Parsed {
  // The defaults let a row for something that is no alarm stop after this first value.
  bool isAlarm = false;
  std::string module{}, procedure{};
  std::optional<long long> statement{};
  std::string rule{}, client{}, serverTime{};
  std::optional<long long> number{};
  std::string description{};
};

TEST(AlarmMessage, FieldsAreTakenApart) {
  struct Case {
    const char* message;
    Parsed expected;
  };
  // The error field splits at the first dash after the number, and a leading minus belongs to the
  // number: "-2147217900-ORA-00001: unique constraint" keeps the later dash in its description.
  // The description runs to the closing bar, so "a|b|c 中文" stays whole. A statement or error
  // number that is not numeric becomes nullopt while the rest is still read. Without the closing
  // bar, as in "1-d", the message is no alarm at all.
  const std::vector<Case> cases = {
      {"APP_Exception||modMain|GetReasonCodes|150|OV_CancelScrap(WS01.1234)|2026-12-22 10:00:00|3021-No "
       "current "
       "record|",
       {true, "modMain", "GetReasonCodes", 150, "OV_CancelScrap", "WS01.1234", "2026-12-22 10:00:00", 3021,
        "No current record"}},
      {"APP_Exception||frmMain|cmdOK_Click|230|OV_CancelScrap(WS-ETCH-01.A)|2026-12-22 10:00:01|-2147217900-"
       "ORA-00001: unique constraint|",
       {true, "frmMain", "cmdOK_Click", 230, "OV_CancelScrap", "WS-ETCH-01.A", "2026-12-22 10:00:01",
        -2147217900, "ORA-00001: unique constraint"}},
      {"APP_Exception||frmMain|Init|120|OV_CancelScrap(WS01.1234)|t|5-|",
       {true, "frmMain", "Init", 120, "OV_CancelScrap", "WS01.1234", "t", 5, ""}},
      {"APP_Exception||frmMain|Init|120|OV_CancelScrap(WS01.1234)|t|13-a|b|c 中文|",
       {true, "frmMain", "Init", 120, "OV_CancelScrap", "WS01.1234", "t", 13, "a|b|c 中文"}},
      {"APP_Exception||m|p|x|Title|t|no number|",
       {true, "m", "p", std::nullopt, "Title", "", "t", std::nullopt, "no number"}},
      {"first|中文", {false}},
      {"APP_Exception||m|p|1|T(c)|t|1-d", {false}},
      {"", {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const AlarmMessage a =
        meshost::parseAlarm("2026-12-22 10:00:02.003", "ipc:///bus", "AlarmEvent", c.message);
    EXPECT_EQ(a.message, c.message);
    EXPECT_EQ(a.endpoint, "ipc:///bus");
    // Stops this test on a mismatch, since comparing the fields would then add nothing but noise.
    ASSERT_EQ(a.isAlarm, c.expected.isAlarm);
    if (!a.isAlarm) continue;
    EXPECT_EQ(a.module, c.expected.module);
    EXPECT_EQ(a.procedure, c.expected.procedure);
    EXPECT_EQ(a.statement, c.expected.statement);
    EXPECT_EQ(a.rule, c.expected.rule);
    EXPECT_EQ(a.clientId, c.expected.client);
    EXPECT_EQ(a.serverTime, c.expected.serverTime);
    EXPECT_EQ(a.errorNumber, c.expected.number);
    EXPECT_EQ(a.description, c.expected.description);
  }
}

TEST(AlarmMessage, JsonIsOneObjectOnOneLine) {
  const AlarmMessage alarm = meshost::parseAlarm(
      "2026-12-22 10:00:02.003", "ipc:///bus", "AlarmEvent",
      "APP_Exception||frmMain|Init|120|OV_CancelScrap(WS01.1234)|2026-12-22 10:00:00|3021-two\nlines 中文|");
  const std::string line = meshost::alarmJson(alarm);
  // The description holds a real line break. It must be escaped, or a reader taking one object per
  // line would get two broken halves.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const auto json = nlohmann::json::parse(line);
  EXPECT_EQ(json["received"], "2026-12-22 10:00:02.003");
  EXPECT_EQ(json["alarm"], true);
  EXPECT_EQ(json["client"], "WS01.1234");
  EXPECT_EQ(json["statement"], 120);
  EXPECT_EQ(json["error_number"], 3021);
  EXPECT_EQ(json["description"], "two\nlines 中文");

  // A message that is no alarm keeps the same keys, with null where there is nothing to tell, and
  // its full text under "message".
  const auto other =
      nlohmann::json::parse(meshost::alarmJson(meshost::parseAlarm("t", "e", "Other", "hello")));
  EXPECT_EQ(other["alarm"], false);
  EXPECT_TRUE(other["client"].is_null());
  EXPECT_TRUE(other["error_number"].is_null());
  EXPECT_EQ(other["message"], "hello");
}

TEST(AlarmMessage, TextShowsEachFieldOnItsOwnLine) {
  const std::string text =
      meshost::alarmText(meshost::parseAlarm("2026-12-22 10:00:02.003", "ipc:///bus", "AlarmEvent",
                                             "APP_Exception||frmMain|Init|120|OV_CancelScrap(WS01.1234)|2026-"
                                             "12-22 10:00:00|3021-two\nlines \x1B[2J|"));
  // Control characters in the description appear as visible escapes: the line break as \n and the
  // escape character as \x1B. A message can thus neither upset the layout nor send commands to the
  // terminal.
  EXPECT_EQ(text,
            "2026-12-22 10:00:02.003  alarm from WS01.1234  rule OV_CancelScrap  on ipc:///bus\n"
            "  procedure    frmMain.Init\n"
            "  statement    120\n"
            "  error        3021\n"
            "  description  two\\nlines \\x1B[2J\n"
            "  server time  2026-12-22 10:00:00\n"
            "\n");
}

// The heading's fields come from a workstation too: its ClientId and rule cannot clear the screen
// of the engineer watching, or turn the text's direction.
TEST(AlarmMessage, TheHeadingsFieldsAreEscapedLikeTheOthers) {
  const std::string text =
      meshost::alarmText(meshost::parseAlarm("2026-12-22 10:00:02.003", "ipc:///bus\x1B[1m", "AlarmEvent",
                                             "APP_Exception||frmMain|Init|120|OV\u202ECancel\x1B[2J(WS01\x1B]"
                                             "0;x\x07\u2067)|2026-12-22 10:00:00|5-d|"));
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "2026-12-22 10:00:02.003  alarm from WS01\\x1B]0;x\\x07\\u2067  rule OV\\u202ECancel\\x1B[2J  on "
            "ipc:///bus\\x1B[1m");
  const std::string other = meshost::alarmText(
      meshost::parseAlarm("2026-12-22 10:00:02.003", "ipc:///bus\x1B[1m", "Subject\u202E", "hello"));
  EXPECT_EQ(other.substr(0, other.find('\n')),
            "2026-12-22 10:00:02.003  message on ipc:///bus\\x1B[1m, subject Subject\\u202E");
}

class AlarmStore : public test_support::ConnectedDatabase {};

TEST_F(AlarmStore, KeepsEveryFieldAndListsInOrderOfReceipt) {
  meshost::AlarmStore store(db);
  // Given in ascending order of receipt, because the listing is compared with it index by index.
  // The first two lie one millisecond apart on either side of midnight, and the first also carries
  // quotes, a negative error number and text outside ASCII.
  const std::vector<AlarmMessage> received = {
      meshost::parseAlarm(
          "2026-12-21 23:59:59.999", "ipc:///ws1", "AlarmEvent",
          "APP_Exception||frmMain|Init|120|OV_CancelScrap(WS01.1234)|2026-12-21 23:59:59|-5-it's "
          "\"quoted\" 中文|"),
      meshost::parseAlarm("2026-12-22 00:00:00.000", "ipc:///ws2", "Other", "not an alarm"),
      meshost::parseAlarm("2026-12-22 08:00:00.500", "ipc:///ws2", "AlarmEvent",
                          "APP_Exception||modMain|GetReasonCodes|150|OV_CancelScrap(WS02.01)|2026-12-22 "
                          "08:00:00|3021-No current record|"),
  };
  for (const AlarmMessage& a : received) store.store(a);

  // Compares the fields through two matching ties. A field added to AlarmMessage goes unchecked
  // until it is put into both, at the same place.
  auto same = [](const AlarmMessage& a, const AlarmMessage& b) {
    return std::tie(a.receivedAt, a.endpoint, a.subject, a.message, a.isAlarm, a.module, a.procedure,
                    a.statement, a.rule, a.clientId, a.serverTime, a.errorNumber, a.description) ==
           std::tie(b.receivedAt, b.endpoint, b.subject, b.message, b.isAlarm, b.module, b.procedure,
                    b.statement, b.rule, b.clientId, b.serverTime, b.errorNumber, b.description);
  };
  const auto all = store.list();
  ASSERT_EQ(all.size(), 3u);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_TRUE(same(all[i], received[i])) << i;
  // The bound is inclusive and may leave out the milliseconds: the message of exactly 00:00:00.000
  // is listed, the one from 23:59:59.999 is not.
  const auto today = store.list("2026-12-22 00:00:00");
  ASSERT_EQ(today.size(), 2u);
  EXPECT_TRUE(same(today[0], received[1]));
  EXPECT_TRUE(store.list("2026-12-23 00:00:00").empty());
}

TEST_F(AlarmStore, ASiteWithoutTheTableIsNamed) {
  db->ExecuteSql("DROP TABLE MES_ALARM", {}, 0);
  const auto failure = test_support::failureOf([&] { meshost::AlarmStore store(db); });
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->description().find("MES_ALARM"), std::string::npos) << failure->description();
}

}  // namespace
