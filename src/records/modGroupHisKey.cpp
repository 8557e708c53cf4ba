#include "records/modGroupHisKey.h"

#include <array>
#include <string_view>
#include <utility>

#include "cancelscrap/GroupHisKey.h"
#include "com/Failure.h"
#include "com/Strings.h"
#include "diagnostics/TracedProcedure.h"
#include "module/ModuleReferences.h"

using diagnostics::TracedProcedure;

std::string gHisKeySequence;
std::int16_t gHisKeyCounter = 0;
std::string gClientSuffix;

namespace {

using CodeEntry = std::pair<std::string_view, std::string_view>;

// Rule names and their codes, in the order of comparison. The codes are not in table order.
constexpr std::array<CodeEntry, 52> kRuleCodes{{
    {"OV_InStepCheck", "001"},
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
    {"OV_FQCCreate", "056"},
}};

// Host transaction names (upper case) and their codes, in the order of comparison. "EXCESS" is
// the one code that is not three digits.
constexpr std::array<CodeEntry, 66> kTxnCodes{{
    {"CREATELOT", "001"},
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
    {"CHANGESITE", "061"},
}};

constexpr std::string_view kSequenceQuery = "Select MesGroupHisKey.NextVal from dual";
constexpr std::int32_t kRuleNotFound = 1001;
constexpr std::int32_t kTxnNotFound = 1002;

// Runs the sequence query and holds its value. The value is stored only once it has been read, so
// a failed query, an empty result or a null value leaves the held sequence as it was.
void FetchSequenceValue() {
  com::Ref<ado::Recordset> rs = gMesDb->OpenRecordset(std::string(kSequenceQuery));
  std::string value = rs->Field(0).toText();
  gHisKeySequence = std::move(value);
}

}  // namespace

void initGroupHisKeyModule() {
  gHisKeySequence.clear();
  gHisKeyCounter = 0;
  gClientSuffix.clear();
}

std::string mGroupHisKey(std::string ruleName, std::string txnName, bool newSequence) {
  std::string result;
  TracedProcedure proc("modGroupHisKey", "mGroupHisKey");  // (10) failure handling, (20) procedure text
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    const std::string ruleCode = GetRuleCode(ruleName);
    proc.at(50);
    const std::string txnCode = GetTxnCode(txnName);
    proc.at(60);
    if (newSequence) {
      proc.at(70);
      FetchSequenceValue();
      proc.at(80);
      gHisKeyCounter = 0;
    } else {
      proc.at(100);
      if (gHisKeySequence.empty()) {
        proc.at(110);
        FetchSequenceValue();
      }
    }
    proc.at(140);
    // A 16-bit signed counter: going past 32767 is an overflow and leaves it at 32767.
    if (gHisKeyCounter == INT16_MAX) com::raise(com::failures::Overflow);
    ++gHisKeyCounter;
    proc.at(150);
    std::string key = cancelscrap::groupHisKeyHead(ruleCode, gHisKeySequence, txnCode, gHisKeyCounter);
    key += GetClientSuffix(gFWObjects->Client()->ClientId());
    result = std::move(key);
  } catch (...) {
    proc.Fail();
  }
  proc.at(160);
  proc.LogEnd();
  proc.at(170);
  if (proc.Failed()) {
    proc.at(180);
    result.clear();
  }
  return result;
}

std::string GetRuleCode(const std::string& ruleName) {
  for (const auto& [name, code] : kRuleCodes)
    if (name == ruleName) return std::string(code);
  com::raise(kRuleNotFound, ruleName + " Not Found...");
}

std::string GetTxnCode(const std::string& txnName) {
  const std::string upperName = com::text::upper(txnName);
  for (const auto& [name, code] : kTxnCodes)
    if (name == upperName) return std::string(code);
  com::raise(kTxnNotFound, txnName + " Not Found...");
}

std::string GetClientSuffix(const std::string& clientId) {
  if (!gClientSuffix.empty()) return gClientSuffix;
  std::string suffix = cancelscrap::clientField(clientId);
  gClientSuffix = suffix;
  return suffix;
}
