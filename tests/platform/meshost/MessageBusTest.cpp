#include <QProcess>

#include <signal.h>

#include <algorithm>

#include <gtest/gtest.h>
#include <zmq.hpp>

#include "HostProgram.h"
#include "SiteDatabaseFile.h"
#include "SiteSql.h"
#include "TempFolder.h"
#include "com/Failure.h"
#include "hostobjects/MessageBus.h"
#include "meslib/MesLibrary.h"

namespace {

using namespace std::chrono_literals;

// Receives one two-frame message, waiting at most timeout.
std::pair<std::string, std::string> receive(zmq::socket_t& socket, std::chrono::milliseconds timeout) {
  zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
  if (zmq::poll(&item, 1, timeout) <= 0) return {"(nothing)", ""};
  zmq::message_t subject;
  zmq::message_t message;
  (void)socket.recv(subject);
  // ZeroMQ delivers the frames of a message together, so once the poll reports the first one,
  // reading the second does not have to wait.
  EXPECT_TRUE(subject.more());
  (void)socket.recv(message);
  EXPECT_FALSE(message.more());
  return {subject.to_string(), message.to_string()};
}

TEST(MessageBus, SubscriberReceivesSubjectAndMessageAsTwoFrames) {
  // The star lets the system pick a free port, so tests do not collide; endpoint() then gives the
  // address to connect to.
  auto bus = meshost::MessageBus::open("tcp://127.0.0.1:*");
  zmq::context_t context;
  zmq::socket_t subscriber(context, zmq::socket_type::sub);
  subscriber.set(zmq::sockopt::subscribe, "");
  subscriber.connect(bus->endpoint());
  // Connecting runs in the background, and a publisher drops what it sends before a subscription
  // has reached it. Without this wait the first message could be lost.
  ASSERT_TRUE(bus->waitForSubscribers(1, 10s));

  bus->SendNoReply("AlarmEvent", "APP_Exception||m|p|10|T(ws)|2026-01-01 00:00:00|-5-x|");
  bus->SendNoReply("Other", "中文");
  EXPECT_EQ(receive(subscriber, 10s),
            std::make_pair(std::string("AlarmEvent"),
                           std::string("APP_Exception||m|p|10|T(ws)|2026-01-01 00:00:00|-5-x|")));
  EXPECT_EQ(receive(subscriber, 10s), std::make_pair(std::string("Other"), std::string("中文")));
}

TEST(MessageBus, SendWithoutSubscribersNeitherBlocksNorFails) {
  auto bus = meshost::MessageBus::open("tcp://127.0.0.1:*");
  for (int i = 0; i < 10000; ++i) bus->SendNoReply("AlarmEvent", "nobody listens");
  EXPECT_FALSE(bus->waitForSubscribers(1, 20ms));
}

TEST(MessageBus, BindFailureNamesTheEndpoint) {
  // Has to stay alive during the second open, because it holds the port that makes that bind fail.
  auto first = meshost::MessageBus::open("tcp://127.0.0.1:*");
  try {
    meshost::MessageBus::open(first->endpoint());
    FAIL() << "second bind succeeded";
  } catch (const com::Failure& failure) {
    EXPECT_NE(failure.description().find(first->endpoint()), std::string::npos);
  }
}

TEST(MesAlarms, PrintsMessagesOfItsSubjectAndEndsAfterCount) {
  auto bus = meshost::MessageBus::open("tcp://127.0.0.1:*");
  QProcess alarms;
  alarms.start(MES_ALARMS_PROGRAM, {"--endpoint", QString::fromStdString(bus->endpoint()), "--subject",
                                    "AlarmEvent", "--raw", "--count", "2", "--timeout-ms", "20000"});
  ASSERT_TRUE(alarms.waitForStarted());
  ASSERT_TRUE(bus->waitForSubscribers(1, 20s));
  // ZeroMQ filters by prefix, so a subscription to AlarmEvent lets this subject through as well.
  // The program has to compare the whole subject and leave this message out of its count of 2, or
  // it would end before the message with the line break.
  bus->SendNoReply("AlarmEventX", "other subject, same prefix");
  bus->SendNoReply("AlarmEvent", "first|中文");
  bus->SendNoReply("AlarmEvent", "second\nline");
  ASSERT_TRUE(alarms.waitForFinished(30000));
  EXPECT_EQ(alarms.exitCode(), 0);
  EXPECT_EQ(alarms.readAllStandardOutput().toStdString(),
            "AlarmEvent\tfirst|中文\nAlarmEvent\tsecond line\n");
  EXPECT_NE(alarms.readAllStandardError().toStdString().find("subscribed"), std::string::npos);
}

TEST(MesAlarms, TimeoutEmptyListAndBadUsageAreSaid) {
  test_support::TempFolder dir;
  const auto timeout = test_support::runProgram(
      MES_ALARMS_PROGRAM,
      {"--endpoint", QString::fromStdString(test_support::freeTcpEndpoint()), "--timeout-ms", "100"},
      dir.path());
  EXPECT_EQ(timeout.exitCode, 1);
  EXPECT_EQ(timeout.out, "");
  EXPECT_EQ(timeout.err, "mes-alarms: timed out after 100 ms with 0 message(s)\n");
  // An empty list is said, on stderr: stdout stays the (empty) list.
  test_support::SiteDatabaseFile site;
  const auto empty = test_support::runProgram(MES_ALARMS_PROGRAM, {"--list", "--json"}, dir.path(),
                                              {{"MES_DATABASE", site.setting()}});
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "mes-alarms: no stored messages to list\n");
  const auto usage = test_support::runProgram(MES_ALARMS_PROGRAM, {"--count", "2"}, dir.path());
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE(usage.err.find("--endpoint"), std::string::npos);
}

// The site table refuses the first write (it is renamed away for a while): the message is shown at
// once, stored as soon as the table takes rows again, and the later ones after it, in order.
TEST(MesAlarms, AMessageTheTableRefusesIsStoredOnceItCanBeInOrder) {
  test_support::SiteDatabaseFile site;
  site.use();
  auto db = meslib::createMesDatabase();
  std::string message;
  ASSERT_TRUE(db->Connect(message, false)) << message;
  auto bus = meshost::MessageBus::open("tcp://127.0.0.1:*");
  QProcess alarms;
  alarms.start(MES_ALARMS_PROGRAM, {"--endpoint", QString::fromStdString(bus->endpoint()), "--store", "--raw",
                                    "--count", "3", "--timeout-ms", "30000"});
  ASSERT_TRUE(alarms.waitForStarted());
  ASSERT_TRUE(bus->waitForSubscribers(1, 20s));

  db->ExecuteSql("ALTER TABLE MES_ALARM RENAME TO MES_ALARM_AWAY", {}, 0);
  bus->SendNoReply("AlarmEvent", "first");
  alarms.setReadChannel(QProcess::StandardError);
  std::string err;
  while (err.find("not stored yet") == std::string::npos && alarms.waitForReadyRead(20000))
    err += alarms.readAllStandardError().toStdString();
  ASSERT_NE(err.find("is not stored yet"), std::string::npos) << err;
  db->ExecuteSql("ALTER TABLE MES_ALARM_AWAY RENAME TO MES_ALARM", {}, 0);
  bus->SendNoReply("AlarmEvent", "second");
  bus->SendNoReply("AlarmEvent", "third");
  ASSERT_TRUE(alarms.waitForFinished(30000));
  EXPECT_EQ(alarms.exitCode(), 0) << err << alarms.readAllStandardError().toStdString();
  EXPECT_EQ(alarms.readAllStandardOutput().toStdString(),
            "AlarmEvent\tfirst\nAlarmEvent\tsecond\nAlarmEvent\tthird\n");

  std::vector<std::string> stored;
  for (auto rs = db->OpenRecordset("SELECT MESSAGE FROM MES_ALARM ORDER BY ALARM_ID"); !rs->Eof();
       rs->MoveNext())
    stored.push_back(rs->Field(0).toText());
  EXPECT_EQ(stored, (std::vector<std::string>{"first", "second", "third"}));
}

// --raw keeps one message a line and passes nothing that drives the terminal.
TEST(MesAlarms, RawLinesCarryNoControlCharacters) {
  auto bus = meshost::MessageBus::open("tcp://127.0.0.1:*");
  QProcess alarms;
  alarms.start(MES_ALARMS_PROGRAM, {"--endpoint", QString::fromStdString(bus->endpoint()), "--raw", "--count",
                                    "1", "--timeout-ms", "20000"});
  ASSERT_TRUE(alarms.waitForStarted());
  ASSERT_TRUE(bus->waitForSubscribers(1, 20s));
  bus->SendNoReply("Alarm\x1B[2JEvent", "a\tb\x1B]0;owned\x07\u202Efed\r\nnext");
  ASSERT_TRUE(alarms.waitForFinished(30000));
  EXPECT_EQ(alarms.exitCode(), 0);
  EXPECT_EQ(alarms.readAllStandardOutput().toStdString(),
            "Alarm\\x1B[2JEvent\ta\\tb\\x1B]0;owned\\x07\\u202Efed  next\n");
}

// What the console drops or cannot store says so on stderr, and the messages after it go on
// being shown and stored: a message larger than the console takes, and one the database refuses
// for its content (a NUL character, which the server cannot store; a value the site's own
// trigger refuses, on either engine).
TEST(MesAlarms, AMessageTooLargeOrRefusedForItsContentIsSaidAndTheRestAreStored) {
  test_support::SiteDatabaseFile site;
  const bool server = test_support::SiteDatabaseFile::onPostgresql();
  site.runScript(server
                     ? "CREATE FUNCTION refuse_poison() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "RAISE EXCEPTION 'no poison' USING ERRCODE = 'check_violation'; END $$;\n"
                       "CREATE TRIGGER refuse_poison BEFORE INSERT ON MES_ALARM FOR EACH ROW WHEN "
                       "(NEW.MESSAGE = 'poison') EXECUTE FUNCTION refuse_poison();\n"
                     : "CREATE TRIGGER refuse_poison BEFORE INSERT ON MES_ALARM WHEN NEW.MESSAGE = 'poison' "
                       "BEGIN SELECT RAISE(ABORT, 'no poison'); END;\n");
  auto bus = meshost::MessageBus::open("tcp://127.0.0.1:*");
  QProcess alarms;
  alarms.setProcessEnvironment([&] {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("MES_DATABASE", QString::fromStdString(site.setting()));
    return env;
  }());
  alarms.start(MES_ALARMS_PROGRAM, {"--endpoint", QString::fromStdString(bus->endpoint()), "--store", "--raw",
                                    "--count", "4", "--timeout-ms", "30000"});
  ASSERT_TRUE(alarms.waitForStarted());
  ASSERT_TRUE(bus->waitForSubscribers(1, 20s));
  const std::string nul("with\0nul", 8);
  bus->SendNoReply("AlarmEvent", "first");
  bus->SendNoReply("AlarmEvent", std::string(70000, 'x'));
  bus->SendNoReply("AlarmEvent", "poison");
  bus->SendNoReply("AlarmEvent", nul);
  bus->SendNoReply("AlarmEvent", "last");
  ASSERT_TRUE(alarms.waitForFinished(30000));
  const std::string err = alarms.readAllStandardError().toStdString();
  EXPECT_EQ(alarms.exitCode(), 1) << err;
  EXPECT_EQ(alarms.readAllStandardOutput().toStdString(),
            "AlarmEvent\tfirst\nAlarmEvent\tpoison\nAlarmEvent\twith\\x00nul\nAlarmEvent\tlast\n");
  EXPECT_NE(err.find("mes-alarms: dropped a message of 70010 bytes from " + bus->endpoint() +
                     ": more than the 65536 bytes a message may have\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("mes-alarms: not stored (the site database refuses it: "), std::string::npos) << err;
  EXPECT_NE(err.find("\"message\":\"poison\"}"), std::string::npos) << err;
  EXPECT_EQ(err.find("not stored yet"), std::string::npos) << err;

  test_support::SiteSql sql(site.setting());
  std::vector<std::string> stored;
  for (const auto& row : sql.query("SELECT MESSAGE FROM MES_ALARM ORDER BY ALARM_ID"))
    stored.push_back(row[0].toText());
  // The embedded engine keeps a NUL character in a text; the server refuses it.
  const std::vector<std::string> expected =
      server ? std::vector<std::string>{"first", "last"} : std::vector<std::string>{"first", nul, "last"};
  EXPECT_EQ(stored, expected);
  if (server) {
    EXPECT_NE(err.find("\"message\":\"with\\u0000nul\"}"), std::string::npos) << err;
  }
}

// SIGINT and SIGTERM end a storing console cleanly: exit 0, every message shown is stored whole.
TEST(MesAlarms, SigintAndSigtermEndAStoringConsoleWithEveryMessageStored) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    test_support::SiteDatabaseFile site;
    site.use();
    auto bus = meshost::MessageBus::open("tcp://127.0.0.1:*");
    QProcess alarms;
    alarms.start(MES_ALARMS_PROGRAM,
                 {"--endpoint", QString::fromStdString(bus->endpoint()), "--store", "--json"});
    ASSERT_TRUE(alarms.waitForStarted());
    ASSERT_TRUE(bus->waitForSubscribers(1, 20s));
    const std::string alarm =
        "APP_Exception||frmMain|Init|120|OV_CancelScrap(WS01.1234)|2026-12-22 10:00:00|3021-x|";
    bus->SendNoReply("AlarmEvent", alarm);
    bus->SendNoReply("AlarmEvent", "second");
    std::string out;
    while (std::count(out.begin(), out.end(), '\n') < 2 && alarms.waitForReadyRead(20000))
      out += alarms.readAllStandardOutput().toStdString();
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    ::kill(static_cast<pid_t>(alarms.processId()), signal);
    ASSERT_TRUE(alarms.waitForFinished(20000));
    EXPECT_EQ(alarms.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(alarms.exitCode(), 0) << alarms.readAllStandardError().toStdString();

    auto db = meslib::createMesDatabase();
    std::string message;
    ASSERT_TRUE(db->Connect(message, false)) << message;
    std::vector<std::string> stored;
    for (auto rs = db->OpenRecordset("SELECT MESSAGE FROM MES_ALARM ORDER BY ALARM_ID"); !rs->Eof();
         rs->MoveNext())
      stored.push_back(rs->Field(0).toText());
    EXPECT_EQ(stored, (std::vector<std::string>{alarm, "second"}));
  }
}

}  // namespace
