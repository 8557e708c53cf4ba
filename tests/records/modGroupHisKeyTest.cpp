#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ForwardingMesDatabase.h"
#include "RaisedFailure.h"
#include "RecordsSite.h"
#include "ado/Recordset.h"
#include "com/Failure.h"
#include "com/Strings.h"
#include "hostobjects/LogFile.h"
#include "module/ModuleReferences.h"
#include "records/modGroupHisKey.h"
#include "rule/RuleInstance.h"

// Handed to posix_spawn so that a worker inherits this process's environment, from which it takes
// MES_DATABASE, the name of the shared database.
extern char** environ;

namespace records_test {
namespace {

constexpr const char* kModule = "modGroupHisKey";
constexpr const char* kProcedure = "mGroupHisKey";

std::string plus(std::size_t n) {
  return std::string(n, '+');
}

// The fields of a key, split at ".", the client field (which holds a "." itself) kept whole.
struct KeyFields {
  std::string rule, sequence, txn, counter, client;
};
// Cuts at the first four dots only; what is left is the client field, so WS01.1234 keeps its dot.
// An empty key gives five empty fields instead of failing.
KeyFields fieldsOf(const std::string& key) {
  KeyFields f;
  std::size_t at = 0;
  auto next = [&] {
    const std::size_t dot = key.find('.', at);
    // Without a further dot, dot - at is a huge count that substr clips to the end of the key, and
    // at moves to the end as well, so the fields still to come are empty.
    std::string part = key.substr(at, dot - at);
    at = dot == std::string::npos ? key.size() : dot + 1;
    return part;
  };
  f.rule = next();
  f.sequence = next();
  f.txn = next();
  f.counter = next();
  f.client = key.substr(at);
  return f;
}

class GroupHisKey : public RecordsSite {
 protected:
  void SetUp() override {
    // The host must exist before the sequence row can be written. The 123 below is stored as a
    // last value of 122, which the tests of refused keys look for.
    RecordsSite::SetUp();
    setNextSequenceValue(123);
  }
  std::string cancelScrapKey(bool newSequence = false) {
    return mGroupHisKey("OV_CancelScrap", "LOGWIPHISTORY", newSequence);
  }
  std::optional<std::int32_t> errorLine() const { return lastErrorLine(kModule, kProcedure); }
};

TEST_F(GroupHisKey, FirstKeyAfterLoadingFetchesTheSequenceAndCountsFromOne) {
  const std::string key = cancelScrapKey();

  // The fields take 3 + 28 + 3 + 4 + 26 characters and the dots 4, which makes 68. The client
  // field puts WS01 at the right of 20 places and 1234 at the left of 5, with the dot between
  // them: 16 plus signs, the id, one plus sign.
  EXPECT_EQ(key, "051.0000000000000000000000000123.021.0001.++++++++++++++++WS01.1234+");
  EXPECT_EQ(key.size(), 68u);
  EXPECT_EQ(sequenceLastValue(), 123);
  EXPECT_EQ(traceOf(kModule, kProcedure),
            (std::vector<LogLine>{{1, "{modGroupHisKey.mGroupHisKey} Executing..."},
                                  {1, "{modGroupHisKey.mGroupHisKey} Completed..."}}));
}

TEST_F(GroupHisKey, LaterKeysCountOnAcrossRunsOfTheRuleWithoutAnotherQuery) {
  // One run of the rule: a RuleInstance is created (which resets the shared references), handed
  // the host's objects, connects as PreExecute does, builds its key and is released again.
  auto keyOfOneRun = [&] {
    // The instance is released when the lambda returns, so only the module's own globals carry the
    // count over to the next run.
    com::Ref<RuleInstance> rule = com::make<RuleInstance>();
    EXPECT_EQ(rule->SetFWObjects(host->objects().get()), com::S_OK);
    EXPECT_EQ(rule->SetLogFile(host->log().get()), com::S_OK);
    gMesDb = connectRuleDatabase(logPath);
    return cancelScrapKey();
  };

  const std::string first = keyOfOneRun();
  const std::string second = keyOfOneRun();
  const std::string third = keyOfOneRun();

  EXPECT_EQ(first, "051.0000000000000000000000000123.021.0001.++++++++++++++++WS01.1234+");
  EXPECT_EQ(second, "051.0000000000000000000000000123.021.0002.++++++++++++++++WS01.1234+");
  EXPECT_EQ(third, "051.0000000000000000000000000123.021.0003.++++++++++++++++WS01.1234+");
  EXPECT_EQ(sequenceLastValue(), 123) << "only the first key may query the sequence";
}

TEST_F(GroupHisKey, NewSequenceFlagFetchesANewValueAndRestartsTheCounter) {
  // Two keys bring the counter to 2, so that 0001 after the flag is a restart and not a first
  // count.
  cancelScrapKey();
  cancelScrapKey();

  const std::string restarted = cancelScrapKey(true);
  const std::string after = cancelScrapKey();

  EXPECT_EQ(restarted, "051.0000000000000000000000000124.021.0001.++++++++++++++++WS01.1234+");
  EXPECT_EQ(after, "051.0000000000000000000000000124.021.0002.++++++++++++++++WS01.1234+");
  EXPECT_EQ(sequenceLastValue(), 124);
}

struct NameCase {
  const char* rule;
  const char* txn;
  const char* ruleField;  // nullptr: the key fails
  const char* txnField;
  std::int32_t errorLine;
  std::int32_t number;
  const char* description;
};

// GoogleTest prints a parameter through this operator, so a failing case names its rule and
// transaction instead of showing raw bytes.
std::ostream& operator<<(std::ostream& out, const NameCase& c) {
  return out << "rule '" << c.rule << "' txn '" << c.txn << "'";
}

class GroupHisKeyNames : public GroupHisKey, public ::testing::WithParamInterface<NameCase> {};

TEST_P(GroupHisKeyNames, RuleNamesMatchWithCaseTransactionNamesWithout) {
  const NameCase& c = GetParam();
  const std::string key = mGroupHisKey(c.rule, c.txn, false);

  if (c.ruleField) {
    const KeyFields f = fieldsOf(key);
    EXPECT_EQ(f.rule, c.ruleField);
    EXPECT_EQ(f.txn, c.txnField);
    // 65 is the length of all but the transaction code: 68 with a three-character code, 71 with
    // EXCESS, which stands in the key uncut.
    EXPECT_EQ(key.size(), 65u + std::string(c.txnField).size());
    EXPECT_EQ(errorLine(), std::nullopt);
  } else {
    EXPECT_EQ(key, "");
    EXPECT_EQ(errorLine(), c.errorLine);
    EXPECT_EQ(lastErrorNumber(kModule, kProcedure), std::to_string(c.number));
    EXPECT_EQ(lastErrorDescription(kModule, kProcedure), c.description);
    // Refused before the sequence is touched: nothing queried, nothing counted.
    EXPECT_EQ(sequenceLastValue(), 122);
    EXPECT_EQ(gHisKeySequence, "");
    EXPECT_EQ(gHisKeyCounter, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupHisKeyNames,
    ::testing::Values(NameCase{"OV_CancelScrap", "LOGWIPHISTORY", "051", "021", 0, 0, ""},
                      NameCase{"OV_CancelScrap", "logwiphistory", "051", "021", 0, 0, ""},
                      NameCase{"OV_CancelScrap", "LogWipHistory", "051", "021", 0, 0, ""},
                      NameCase{"OV_CancelScrap", "EXCESS", "051", "EXCESS", 0, 0, ""},
                      NameCase{"OV_CancelScrap", "excess", "051", "EXCESS", 0, 0, ""},
                      NameCase{"ov_cancelscrap", "LOGWIPHISTORY", nullptr, nullptr, 40, 1001,
                               "ov_cancelscrap Not Found..."},
                      NameCase{"OV_CancelScrap ", "LOGWIPHISTORY", nullptr, nullptr, 40, 1001,
                               "OV_CancelScrap  Not Found..."},
                      NameCase{"", "LOGWIPHISTORY", nullptr, nullptr, 40, 1001, " Not Found..."},
                      NameCase{"OV_CancelScrap", "FOO", nullptr, nullptr, 50, 1002, "FOO Not Found..."},
                      NameCase{"OV_CancelScrap", "LogWipHistoryX", nullptr, nullptr, 50, 1002,
                               "LogWipHistoryX Not Found..."},
                      NameCase{"ov_cancelscrap", "foo", nullptr, nullptr, 40, 1001,
                               "ov_cancelscrap Not Found..."}));

// The entries whose codes do not follow the table order, where a shifted row would show.
TEST(GroupHisKeyCodes, CodesOutOfTableOrder) {
  const std::vector<std::pair<const char*, const char*>> rules = {
      {"OV_InStepCheck", "001"},       {"OV_EXCESS", "011"},         {"OV_StartLot", "020"},
      {"OV_ModifyWaferId", "027"},     {"OV_ModifyFabLotId", "057"}, {"OV_ChangeEqpComment", "058"},
      {"OV_ChangeHoldComment", "059"}, {"OV_MotionCreate", "060"},   {"OV_Split", "028"},
      {"OV_CancelMoveIn", "035"},      {"OV_CancelScrap", "051"},    {"OV_FQCCreate", "056"}};
  for (const auto& [name, code] : rules) EXPECT_EQ(GetRuleCode(name), code) << name;

  const std::vector<std::pair<const char*, const char*>> txns = {
      {"CREATELOT", "001"},      {"MODIFYATTRIBUTES", "048"},  {"RESERVE", "050"},
      {"TAKEOVER", "059"},       {"EAPCHANGESTATE", "049"},    {"MODIFYWAFERID", "060"},
      {"MODIFYFABLOTID", "062"}, {"CHANGEHOLDCOMMENT", "064"}, {"MOTIONCREATE", "066"},
      {"EXCESS", "EXCESS"},      {"CHANGESITE", "061"},        {"modifyattribute", "023"}};
  for (const auto& [name, code] : txns) EXPECT_EQ(GetTxnCode(name), code) << name;

  try {
    GetTxnCode("Scrap Lot");
    ADD_FAILURE() << "no failure";
  } catch (const com::Failure& failure) {
    EXPECT_EQ(failure.number(), 1002);
    EXPECT_EQ(failure.description(), "Scrap Lot Not Found...");
  }
}

// Both code tables whole, in the order of comparison: every rule name with its code, and each
// transaction name with its code whatever the letter case; a rule name in other letters is none.
TEST(GroupHisKeyCodes, EveryNameOfBothTables) {
  using Table = std::vector<std::pair<std::string, std::string>>;
  const Table rules = {{"OV_InStepCheck", "001"},
                       {"OV_OutStepCheck", "002"},
                       {"OV_SingleMoveIn", "003"},
                       {"OV_SingleMoveOut", "004"},
                       {"OV_BatchMoveIn", "005"},
                       {"OV_BatchMoveOut", "006"},
                       {"OV_PLMoveIn", "007"},
                       {"OV_PLMoveOut", "008"},
                       {"OV_PHMoveIn", "009"},
                       {"OV_EDC", "010"},
                       {"OV_EXCESS", "011"},
                       {"OV_StartLot", "020"},
                       {"OV_Ship", "021"},
                       {"OV_CancelShip", "022"},
                       {"OV_CancelLot", "023"},
                       {"OV_ScrapLot", "024"},
                       {"OV_ChangeLotInformation", "025"},
                       {"OV_ChangeEqpStatus", "026"},
                       {"OV_ModifyWaferId", "027"},
                       {"OV_ModifyFabLotId", "057"},
                       {"OV_ChangeEqpComment", "058"},
                       {"OV_ChangeHoldComment", "059"},
                       {"OV_MotionCreate", "060"},
                       {"OV_Split", "028"},
                       {"OV_Merge", "029"},
                       {"OV_Hold", "030"},
                       {"OV_Release", "031"},
                       {"OV_SplitRelease", "032"},
                       {"OV_Scrap", "033"},
                       {"OV_RepositionStep", "034"},
                       {"OV_CancelMoveIn", "035"},
                       {"OV_PrintReworkRunCard", "036"},
                       {"OV_PrintHold", "037"},
                       {"OV_Rework", "038"},
                       {"OV_ReAssignLot", "039"},
                       {"OV_WorkingInstruction", "040"},
                       {"OV_FutureReposition", "041"},
                       {"OV_FutureHold", "042"},
                       {"OV_CancelFutureAction", "043"},
                       {"OV_LotProperties", "044"},
                       {"OV_LotQuery", "045"},
                       {"OV_DispatchQuery", "046"},
                       {"OV_WorkInstructionQuery", "047"},
                       {"OV_EDCItemExport", "048"},
                       {"OV_EqChangeMaterial", "049"},
                       {"OV_StepDCModify", "050"},
                       {"OV_CancelScrap", "051"},
                       {"OV_ChangeSite", "052"},
                       {"OV_IQCCreateSingle", "053"},
                       {"OV_IQCCreateMulti", "054"},
                       {"OV_IPQCCreate", "055"},
                       {"OV_FQCCreate", "056"}};
  const Table txns = {{"CREATELOT", "001"},
                      {"MODIFYATTRIBUTEONLOTS", "002"},
                      {"RECEIVELOTS", "003"},
                      {"REASSIGNLOTS", "004"},
                      {"SHIPLOTS", "005"},
                      {"STARTLOT", "006"},
                      {"ADDCOMMENT", "007"},
                      {"ADJUSTQUANTITY", "008"},
                      {"BONUSSUBCOMPONENTS", "009"},
                      {"BONUSTOLOT", "010"},
                      {"CHANGEID", "011"},
                      {"CLEARFUTUREHOLD", "012"},
                      {"CLEARFUTUREMERGE", "013"},
                      {"CLEARFUTUREREPOSITION", "014"},
                      {"COMPLETEREWORK", "015"},
                      {"CONSUMEMATERIAL", "016"},
                      {"DELETE", "017"},
                      {"HOLD", "018"},
                      {"IDENTIFYCOMPONENTS", "019"},
                      {"INVENTORY", "020"},
                      {"LOGWIPHISTORY", "021"},
                      {"MERGE", "022"},
                      {"MODIFYATTRIBUTE", "023"},
                      {"MOVE", "024"},
                      {"REASSIGN", "025"},
                      {"RECORDDEFECT", "026"},
                      {"RELEASE", "027"},
                      {"REPOSITIONRULE", "028"},
                      {"REPOSITIONSTEP", "029"},
                      {"REWORK", "030"},
                      {"SCRAP", "031"},
                      {"SCRAPSUBCOMPONENTS", "032"},
                      {"SETCOMPONENTATTRIBUTES", "033"},
                      {"SPECIFYFUTUREHOLD", "034"},
                      {"SPECIFYFUTUREREPOSITION", "035"},
                      {"SPLITLOT", "036"},
                      {"TERMINATE", "037"},
                      {"TRACKIN", "038"},
                      {"TRACKOUT", "039"},
                      {"TRANSFERCOMPONENTS", "040"},
                      {"UNTERMINATE", "041"},
                      {"CHANGECAPABILITY", "042"},
                      {"CHANGECAPACITY", "043"},
                      {"CHANGESTATE", "044"},
                      {"DECRESTICAPABILITY", "045"},
                      {"INCRESTICAPABILITY", "046"},
                      {"LOGEQPHISTORY", "047"},
                      {"MODIFYATTRIBUTES", "048"},
                      {"RESERVE", "050"},
                      {"RESET", "051"},
                      {"SPLITFOREQP", "052"},
                      {"CANCELTRACKIN", "053"},
                      {"REWORKWITHEQ", "054"},
                      {"ADJUSTCURRENTQTY", "055"},
                      {"ASSIGNMAGAZINE", "056"},
                      {"SWIN", "057"},
                      {"EECN", "058"},
                      {"TAKEOVER", "059"},
                      {"EAPCHANGESTATE", "049"},
                      {"MODIFYWAFERID", "060"},
                      {"MODIFYFABLOTID", "062"},
                      {"CHANGEEQPCOMMENT", "063"},
                      {"CHANGEHOLDCOMMENT", "064"},
                      {"MOTIONCREATE", "066"},
                      {"EXCESS", "EXCESS"},
                      {"CHANGESITE", "061"}};
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  for (const auto& [name, code] : rules) {
    EXPECT_EQ(GetRuleCode(name), code) << name;
    EXPECT_EQ(test_support::failureNumber([&] { GetRuleCode(lower(name)); }), 1001) << lower(name);
    if (upper(name) != name) {  // OV_EDC and OV_EXCESS are written in capitals
      EXPECT_EQ(test_support::failureNumber([&] { GetRuleCode(upper(name)); }), 1001) << upper(name);
    }
  }
  for (const auto& [name, code] : txns) {
    EXPECT_EQ(GetTxnCode(name), code) << name;
    EXPECT_EQ(GetTxnCode(lower(name)), code) << lower(name);
  }
}

TEST_F(GroupHisKey, CounterGetsAFifthDigitAt10000) {
  // The first key loads the sequence. Were the counter set before that, the first fetch would
  // restart it at 1 and the value 9999 would be lost.
  cancelScrapKey();
  gHisKeyCounter = 9999;

  const std::string key = cancelScrapKey();

  // Four digits are a minimum width: 10000 is written whole, so the key grows from 68 to 69
  // characters.
  EXPECT_EQ(key, "051.0000000000000000000000000123.021.10000.++++++++++++++++WS01.1234+");
  EXPECT_EQ(key.size(), 69u);
}

TEST_F(GroupHisKey, CounterOverflowFailsUntilTheFlagRestartsIt) {
  cancelScrapKey();
  gHisKeyCounter = 32766;
  EXPECT_EQ(fieldsOf(cancelScrapKey()).counter, "32767");

  // Tried twice, because a failed step leaves the counter at 32767, the largest signed 16-bit
  // value, and the next call without the flag runs into the same limit.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(cancelScrapKey(), "");
    EXPECT_EQ(errorLine(), 140);
    EXPECT_EQ(lastErrorNumber(kModule, kProcedure), "6");
    EXPECT_EQ(lastErrorDescription(kModule, kProcedure), "Overflow");
    EXPECT_EQ(gHisKeyCounter, 32767);
  }

  EXPECT_EQ(cancelScrapKey(true), "051.0000000000000000000000000124.021.0001.++++++++++++++++WS01.1234+");
}

struct SuffixCase {
  std::string clientId;
  std::string field;  // "" : refused with failure 5
};

TEST(GroupHisKeyClientField, FieldsAndLimits) {
  // The id splits at its first dot: up to 20 characters before it, set to the right, and up to 5
  // after it, set to the left, make 20 + 1 + 5 = 26 places. "A.B.C" becomes 19 plus signs, "A",
  // the dot, "B.C" and two plus signs. An id without a dot goes into the last five places only, so
  // ABCDE fits and ABCDEF is refused. The other refused ids have 21 characters before the dot or 6
  // after it.
  const std::vector<SuffixCase> cases = {
      {"WS01.1234", "++++++++++++++++WS01.1234+"},
      {"PC7.88", "+++++++++++++++++PC7.88+++"},
      {"ABCDE", plus(21) + "ABCDE"},
      {"", plus(26)},
      {".", plus(20) + "." + plus(5)},
      {"ABCDEFGHIJKLMNOPQRST.12345", "ABCDEFGHIJKLMNOPQRST.12345"},
      {"A.B.C", plus(19) + "A.B.C" + plus(2)},
      // characters, not bytes, fill the field
      {"工站.一", plus(18) + "工站.一" + plus(4)},
      {"ABCDEFGHIJKLMNOPQRSTU.1", ""},
      {"WS01.123456", ""},
      {"ABCDEF", ""},
  };
  for (const SuffixCase& c : cases) {
    // Empties the stored field, so that the checks of gClientSuffix below see what this case
    // stored and not the one before.
    initGroupHisKeyModule();
    if (!c.field.empty()) {
      EXPECT_EQ(GetClientSuffix(c.clientId), c.field) << c.clientId;
      // Counts characters as the field does; size() would give more for the Chinese id, whose
      // characters take several bytes in UTF-8.
      EXPECT_EQ(com::text::length(c.field), 26u);
      EXPECT_EQ(gClientSuffix, c.field);
    } else {
      try {
        GetClientSuffix(c.clientId);
        ADD_FAILURE() << c.clientId << ": no failure";
      } catch (const com::Failure& failure) {
        EXPECT_EQ(failure.number(), com::failures::InvalidArgument) << c.clientId;
      }
      EXPECT_EQ(gClientSuffix, "") << c.clientId << ": nothing stored";
    }
  }
  initGroupHisKeyModule();
}

TEST_F(GroupHisKey, ClientIdThatDoesNotFitFailsAt150AndUsesUpItsNumber) {
  gFWObjects = workstation("ABCDEFGHIJKLMNOPQRSTU.1");
  EXPECT_EQ(cancelScrapKey(), "");
  EXPECT_EQ(errorLine(), 150);
  EXPECT_EQ(cancelScrapKey(), "");
  EXPECT_EQ(errorLine(), 150);
  // The counter is raised before the client field is built, so the two refused keys used up 1 and
  // 2 and the first good key gets 0003. The failures stored no client field, which is why that key
  // shows the new id.
  EXPECT_EQ(gHisKeyCounter, 2);
  EXPECT_EQ(gClientSuffix, "");

  gFWObjects = workstation("PC7.88");
  EXPECT_EQ(cancelScrapKey(), "051.0000000000000000000000000123.021.0003.+++++++++++++++++PC7.88+++");
}

TEST_F(GroupHisKey, ClientFieldIsBuiltOnceAndNeverRebuilt) {
  cancelScrapKey();
  // The field was stored with the first key, so the new client id has no effect, in contrast to
  // the test above, where no field had been stored yet.
  gFWObjects = workstation("PC7.88");

  EXPECT_EQ(cancelScrapKey(), "051.0000000000000000000000000123.021.0002.++++++++++++++++WS01.1234+");
}

TEST_F(GroupHisKey, FailedSequenceQueryLeavesSequenceAndCounterAsTheyWere) {
  sql("DELETE FROM MES_SEQUENCE WHERE NAME = 'MesGroupHisKey'");
  EXPECT_EQ(cancelScrapKey(), "");
  EXPECT_EQ(errorLine(), 110);
  EXPECT_EQ(gHisKeySequence, "");
  EXPECT_EQ(gHisKeyCounter, 0);

  sql("INSERT INTO MES_SEQUENCE (NAME, LAST_VALUE, INCREMENT) VALUES ('MesGroupHisKey', 122, 1)");
  EXPECT_EQ(fieldsOf(cancelScrapKey()).counter, "0001");
  sql("DELETE FROM MES_SEQUENCE WHERE NAME = 'MesGroupHisKey'");

  EXPECT_EQ(cancelScrapKey(true), "");
  EXPECT_EQ(errorLine(), 70);
  EXPECT_EQ(gHisKeySequence, "123");
  EXPECT_EQ(gHisKeyCounter, 1) << "a failed fetch must not restart the counter";
  // The row is still gone, but without the flag the held value 123 is used and no query is made;
  // the counter goes from 1 to 2.
  EXPECT_EQ(cancelScrapKey(), "051.0000000000000000000000000123.021.0002.++++++++++++++++WS01.1234+");
}

// The site database answering the sequence query with a row whose value is NULL: the real
// sequence table cannot hold one, so this database object answers that one query itself.
class NullSequence final : public test_support::ForwardingMesDatabase {
 public:
  using ForwardingMesDatabase::ForwardingMesDatabase;
  com::Ref<ado::Recordset> OpenRecordset(const std::string& query, const host::Values& values) override {
    // Matches the exact text of the query; a query that differs, even in letter case, goes to the
    // real database.
    if (query == "Select MesGroupHisKey.NextVal from dual")
      return ado::Recordset::create({"NEXTVAL"}, {{ado::Variant::null()}});
    return ForwardingMesDatabase::OpenRecordset(query, values);
  }
};

TEST_F(GroupHisKey, ANullSequenceValueFailsTheFetchAndLeavesSequenceAndCounterAsTheyWere) {
  const com::Ref<host::MesDatabase> real = gMesDb;
  gMesDb = com::make<NullSequence>(real);
  EXPECT_EQ(cancelScrapKey(), "");
  EXPECT_EQ(errorLine(), 110);
  EXPECT_EQ(lastErrorNumber(kModule, kProcedure), "94");
  EXPECT_EQ(gHisKeySequence, "");
  EXPECT_EQ(gHisKeyCounter, 0);

  // The null answers did not touch the sequence table, so the first real fetch still gives 123.
  gMesDb = real;
  EXPECT_EQ(fieldsOf(cancelScrapKey()).counter, "0001");
  gMesDb = com::make<NullSequence>(real);
  EXPECT_EQ(cancelScrapKey(true), "");
  EXPECT_EQ(errorLine(), 70);
  EXPECT_EQ(gHisKeySequence, "123");
  EXPECT_EQ(gHisKeyCounter, 1) << "a failed fetch must not restart the counter";
  gMesDb = real;
}

TEST_F(GroupHisKey, WithoutDatabaseObjectTheKeyIsEmpty) {
  // The first key needs a fetch, so that is the step where the missing object shows.
  gMesDb = nullptr;
  EXPECT_EQ(cancelScrapKey(), "");
  EXPECT_EQ(errorLine(), 110);
  EXPECT_EQ(lastErrorNumber(kModule, kProcedure), "91");
}

// One workstation process: its pipes and its id.
struct Worker {
  pid_t pid = -1;
  int toWorker = -1;
  int fromWorker = -1;
};

// Starts the worker with its standard input and output on two pipes and returns the other ends.
// The caller has to close those and wait for the process.
Worker startWorker(const std::string& folder, const std::string& name, const std::string& clientId,
                   int keys) {
  int in[2];
  int out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // File actions run in the order they were added, so the pipe ends are closed only after the
  // duplicates on standard input and output exist.
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  const std::string count = std::to_string(keys);
  // Holds pointers into folder, name, clientId and count, which must live until posix_spawn
  // returns; the list has to end with a null pointer.
  std::vector<char*> argv = {const_cast<char*>(RECORDS_KEY_WORKER), const_cast<char*>(folder.c_str()),
                             const_cast<char*>(name.c_str()),       const_cast<char*>(clientId.c_str()),
                             const_cast<char*>(count.c_str()),      nullptr};
  Worker w;
  const int rc = posix_spawn(&w.pid, RECORDS_KEY_WORKER, &actions, nullptr, argv.data(), environ);
  // The child's pipe ends are closed next in this process too: while it held out[1] itself,
  // readLines would wait for an end of file that cannot come.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + std::string(RECORDS_KEY_WORKER));
  w.toWorker = in[1];
  w.fromWorker = out[0];
  return w;
}

// Reads byte by byte so as to take nothing past the newline, which would be lost to a later read.
// If the worker ends early the result is what came so far, possibly "".
std::string readLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// Reads until the worker's output is closed, which happens when it ends. Text after the last
// newline is dropped.
std::vector<std::string> readLines(int fd) {
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    all.append(buffer, static_cast<std::size_t>(n));
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(all.substr(at, nl - at));
  return lines;
}

TEST_F(GroupHisKey, TwoWorkstationsAtTheSameTimeNeverGetTheSameKey) {
  // Both report the same client id, so only the sequence can keep their keys apart.
  constexpr int kKeys = 200;
  Worker a = startWorker(station->dir().string(), "a", kClientId, kKeys);
  Worker b = startWorker(station->dir().string(), "b", kClientId, kKeys);
  EXPECT_EQ(readLine(a.fromWorker), "ready");
  EXPECT_EQ(readLine(b.fromWorker), "ready");
  // Released together: each then asks for its keys as fast as it can.
  ASSERT_EQ(::write(a.toWorker, "go\n", 3), 3);
  ASSERT_EQ(::write(b.toWorker, "go\n", 3), 3);
  const std::vector<std::string> keysA = readLines(a.fromWorker);
  const std::vector<std::string> keysB = readLines(b.fromWorker);
  for (const Worker& w : {a, b}) {
    int status = 0;
    ::waitpid(w.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(w.toWorker);
    ::close(w.fromWorker);
  }

  ASSERT_EQ(keysA.size(), static_cast<std::size_t>(kKeys));
  ASSERT_EQ(keysB.size(), static_cast<std::size_t>(kKeys));
  std::set<std::string> distinct;
  for (const auto* keys : {&keysA, &keysB})
    for (const std::string& key : *keys) {
      EXPECT_EQ(key.size(), 68u) << key;
      EXPECT_TRUE(distinct.insert(key).second) << "key handed out twice: " << key;
    }
}

}  // namespace
}  // namespace records_test
