#include <gtest/gtest.h>

#include <string>

#include "cancelscrap/ExceptionAlarm.h"

namespace {

// What the rule sends is what the console reads, field by field, whatever the description holds.
TEST(ExceptionAlarm, EveryFieldReadsBackAsItWasSent) {
  for (const char* numberAndDescription : {"91-Object variable or With block variable not set",
                                           "-2147217900-ORA-00942|table|missing", "5-", "-1-"}) {
    const cancelscrap::ExceptionAlarm sent{"modMain",           "GetReasonCodes", "150",
                                           "OV_CancelScrap",    "WS01.1234",      "2027-01-05 10:00:00",
                                           numberAndDescription};
    const std::string message = cancelscrap::alarmMessage(sent);
    const auto read = cancelscrap::parseExceptionAlarm(message);
    ASSERT_TRUE(read) << message;
    EXPECT_EQ(read->module, sent.module);
    EXPECT_EQ(read->procedure, sent.procedure);
    EXPECT_EQ(read->statement, sent.statement);
    EXPECT_EQ(read->title, sent.title);
    EXPECT_EQ(read->clientId, sent.clientId);
    EXPECT_EQ(read->serverTime, sent.serverTime);
    EXPECT_EQ(read->numberAndDescription, sent.numberAndDescription);
  }
}

TEST(ExceptionAlarm, TheNumberIsSignedAndTheDescriptionIsTheRest) {
  struct Case {
    std::string text;
    std::optional<long long> number;
    std::string description;
  } cases[] = {
      {"91-Object not set", 91, "Object not set"},
      {"-2147217900-ORA-00942: table or view does not exist", -2147217900,
       "ORA-00942: table or view does not exist"},
      {"5-", 5, ""},
      {"no number", std::nullopt, "no number"},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const cancelscrap::AlarmError error = cancelscrap::splitNumberAndDescription(c.text);
    EXPECT_EQ(error.number, c.number) << c.text;
    EXPECT_EQ(error.description, c.description) << c.text;
  }
}

TEST(ExceptionAlarm, AMessageOfAnotherShapeIsNoAlarm) {
  for (const char* message :
       {"", "hello", "APP_Exception||a|b|1|T(c)|t|", "APP_Exception|x|a|b|1|T(c)|t|1-d|",
        "OTHER||a|b|1|T(c)|t|1-d|", "APP_Exception||a|b|1|T(c)|t|1-d"}) {
    EXPECT_FALSE(cancelscrap::parseExceptionAlarm(message)) << message;
  }
}

}  // namespace
