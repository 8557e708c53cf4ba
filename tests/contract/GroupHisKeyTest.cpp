#include <gtest/gtest.h>

#include <string>

#include "cancelscrap/GroupHisKey.h"
#include "com/Failure.h"

namespace {

struct ClientCase {
  std::string clientId;
  std::string field;  // "" when the field cannot hold the id
};

// The workstation a key names is what the rule put into it, for every ClientId the field holds;
// clientIdFits says in advance which ids those are.
TEST(GroupHisKey, TheClientFieldReadsBackAsTheClientIdItWasBuiltFrom) {
  const std::string twenty(20, 'W');
  const ClientCase cases[] = {
      {"WS01.1234", "++++++++++++++++WS01.1234+"},
      {"PC7.88", "+++++++++++++++++PC7.88+++"},
      {"ABCDE", "+++++++++++++++++++++ABCDE"},
      {"", "++++++++++++++++++++++++++"},
      {"工位.一二三四五", "++++++++++++++++++工位.一二三四五"},
      {twenty + ".12345", twenty + ".12345"},
      {twenty + "W.1", ""},  // 21 characters before the "."
      {"WS.123456", ""},     // 6 after it
      {"ABCDEF", ""},        // 6 in all, no "."
      {"ws-assy-01", ""},
  };
  for (const ClientCase& c : cases) {
    EXPECT_EQ(cancelscrap::clientIdFits(c.clientId), !c.field.empty()) << c.clientId;
    if (c.field.empty()) {
      EXPECT_THROW(cancelscrap::clientField(c.clientId), com::Failure) << c.clientId;
      continue;
    }
    const std::string field = cancelscrap::clientField(c.clientId);
    EXPECT_EQ(field, c.field);
    const std::string key = cancelscrap::groupHisKeyHead("051", "123", "021", 1) + field;
    const auto parts = cancelscrap::parseGroupHisKey(key);
    ASSERT_TRUE(parts) << key;
    EXPECT_EQ(parts->clientId, c.clientId) << key;
    EXPECT_EQ(parts->ruleCode, "051");
    EXPECT_EQ(parts->sequence, std::string(25, '0') + "123");
    EXPECT_EQ(parts->txnCode, "021");
    EXPECT_EQ(parts->counter, "0001");
  }
}

TEST(GroupHisKey, ASequenceValueThatIsNoWholeNumberIsATypeMismatch) {
  for (const char* sequence : {"", "12a", "1.5", "-"}) {
    try {
      cancelscrap::groupHisKeyHead("051", sequence, "021", 1);
      ADD_FAILURE() << sequence;
    } catch (const com::Failure& failure) {
      EXPECT_EQ(failure.number(), com::failures::TypeMismatch) << sequence;
    }
  }
}

TEST(GroupHisKey, AKeyWithoutItsFiveFieldsHasNoParts) {
  EXPECT_FALSE(cancelscrap::parseGroupHisKey(""));
  EXPECT_FALSE(cancelscrap::parseGroupHisKey("051.0001.021.0001"));
  EXPECT_EQ(cancelscrap::parseGroupHisKey("051.1.021.0001.")->clientId, "");
}

}  // namespace
