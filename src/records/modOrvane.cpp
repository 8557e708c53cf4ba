#include "records/modOrvane.h"

#include <cstdint>

#include "ado/Recordset.h"
#include "cancelscrap/LotStatusLetters.h"
#include "cancelscrap/Statements.h"
#include "com/Failure.h"
#include "com/Strings.h"
#include "diagnostics/TracedProcedure.h"
#include "host/FwAttribute.h"
#include "host/FwAttributes.h"
#include "host/FwRule.h"
#include "host/FwRules.h"
#include "module/ModuleReferences.h"
#include "records/modFwUtility.h"

using diagnostics::TracedProcedure;

namespace {

// The status letter for rule name R: the tests of the contract's table in their order, each at
// its statement (first, first + 20, ...) and its letter at the next one, and the letter for any
// other rule at first + 110. A lot on hold gets the lower-case letter, an active lot the upper-case one.
std::string LetterForRule(TracedProcedure& proc, std::int32_t first, const std::string& R, bool hold) {
  std::int32_t statement = first;
  for (const cancelscrap::RuleLetter& row : cancelscrap::RuleLetters) {
    proc.at(statement);
    if (row.holdsFor(R)) {
      proc.at(statement + 10);
      return row.letter(hold);
    }
    statement += 20;
  }
  proc.at(first + 110);
  return cancelscrap::OtherRule.letter(hold);
}

// A select list of column names: letters, digits, "_", "," and blanks. It is written into the
// statement text, so anything else is refused.
bool IsColumnList(const std::string& columns) {
  // An empty or all-blank list would pass the character loop below, so it is refused first.
  if (com::text::trim(columns).empty()) return false;
  for (char c : columns) {
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    // Quotes, brackets, "*" and "." are refused too, so neither "Select *" nor a function call can
    // be requested.
    if (!word && c != ',' && c != ' ') return false;
  }
  return true;
}

}  // namespace

void updateOV_LotStatus(com::Ref<host::FwLot>& lot, com::Ref<host::FwStep>& step, bool nextRule,
                        std::string status) {
  com::Ref<host::FwStep> oStep;
  TracedProcedure proc("modOrvane", "updateOV_LotStatus");  // (10) failure handling, (20) procedure text
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    if (com::text::trim(status).empty()) {
      proc.at(50);
      lot->Refresh();
      proc.at(60);
      if (!step) {
        proc.at(70);
        com::Ref<host::FwAttributes> ruleAttributes = gFWObjects->RuleAttributes();
        oStep = RetrieveCurrentStep(lot, ruleAttributes, "");
      } else {
        proc.at(90);
        oStep = step;
      }
      proc.at(110);
      const std::string lotStatus = lot->Status();
      if (lotStatus == "Terminated") {
        proc.at(120);
        status = cancelscrap::TerminatedLetter;
      } else if (lotStatus == "Finished") {
        proc.at(140);
        status = cancelscrap::FinishedLetter;
      } else if (lotStatus == "Hold") {
        std::string R;
        proc.at(160);
        if (nextRule) {
          proc.at(170);
          R = GetNextRuleName(oStep);
        } else {
          proc.at(190);
          R = oStep->CurrentRule()->Name();
        }
        status = LetterForRule(proc, 210, R, true);  // (210 to 320)
      } else if (lotStatus == "Active") {
        proc.at(350);
        com::Ref<host::FwAttribute> scrap = lot->Attributes()->Item(cancelscrap::LotScrapAttribute);
        proc.at(360);
        if (scrap) {
          proc.at(370);
          status = "";
          proc.at(380);
          if (scrap->Value() == cancelscrap::Scrapped) {
            proc.at(390);
            status = cancelscrap::ScrappedLetter;
          }
        }
        proc.at(420);
        if (status.empty()) {
          std::string R;
          proc.at(430);
          if (nextRule) {
            proc.at(440);
            R = oStep->Rules()->Item(oStep->RuleIndex() + 2)->Name();
          } else {
            proc.at(460);
            R = oStep->CurrentRule()->Name();
          }
          status = LetterForRule(proc, 480, R, false);  // (480 to 590)
        }
      } else {
        proc.at(630);
        if (GetLotInformation(lot->LotId(), "ShipFlag") == "Y") {
          proc.at(640);
          status = cancelscrap::ShippedLetter;
        }
      }
    }
    proc.at(680);
    if (!com::text::trim(status).empty()) {
      proc.at(690);
      cancelscrap::SiteLotStatus update;
      update.letter = status;
      proc.at(700);
      std::string serverTime;
      update.modifyDate = gMesDb->GetServerTime(serverTime);
      proc.at(710);
      update.modifyUser = gFWObjects->UserManager()->ActiveUser()->UserName();
      proc.at(720);
      const std::string condition = cancelscrap::SiteLotStatusCondition;
      proc.at(730);
      const host::Values values{lot->LotId()};
      proc.at(740);
      gMesDb->UpdateRecords(cancelscrap::SiteLotStatusTable, update.assignments(), condition, values, 1);
    }
  } catch (...) {
    proc.Fail();
  }
  proc.at(760);
  oStep = nullptr;
  proc.at(770);
  proc.LogEnd();
  proc.at(780);
  (void)proc.Failed();  // read once more; nothing depends on it
}

std::string GetLotInformation(std::string lotId, std::string columns) {
  std::string result;
  com::Ref<ado::Recordset> rs;
  TracedProcedure proc("modOrvane", "GetLotInformation");  // (10) failure handling, (20) procedure text
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    // Must come before the query is built: column names are joined into the statement, while the
    // lot id is bound to the "?".
    if (!IsColumnList(columns)) com::raise(com::failures::InvalidArgument);
    const std::string query = "Select " + columns + " From LOTBROWSER Where LOTID = ?";
    proc.at(50);
    rs = gMesDb->OpenRecordset(query, {lotId});
    proc.at(60);
    // Only the first row is read; further rows for the same lot are ignored.
    if (!rs->Eof()) {
      proc.at(70);
      for (std::int32_t i = 0; i < rs->FieldCount(); ++i) {
        proc.at(80);
        // Every field adds its own ",", and the last one is cut off below: "A", null, "Y" builds
        // "A,,Y," and returns "A,,Y". A single null column gives "," and so the same empty text as
        // no row.
        result += rs->Field(i).toTextOrEmpty() + ",";
        proc.at(90);
      }
    }
    proc.at(110);
    if (!result.empty()) {
      proc.at(120);
      result = com::text::left(result, com::text::length(result) - 1);
    }
  } catch (...) {
    proc.Fail();
  }
  proc.at(140);
  rs = nullptr;
  proc.at(150);
  proc.LogEnd();
  proc.at(160);
  (void)proc.Failed();  // read once more; nothing depends on it
  return result;
}

std::string getUserName(const std::string& userName) {
  std::string result;
  com::Ref<ado::Recordset> rs;
  TracedProcedure proc("modOrvane", "getUserName");  // (10) failure handling, (20) procedure text
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    const std::string query = "Select NAME_IN_CHINESE From V_ERP_HR Where NO = ?";
    proc.at(50);
    rs = gMesDb->OpenRecordset(query, {userName});
    proc.at(60);
    // An operator without a row is not a failure; the bare user name is returned, as it is for a
    // null name.
    if (!rs->Eof()) {
      proc.at(70);
      const ado::Variant& chineseName = rs->Field("NAME_IN_CHINESE");
      if (!chineseName.isNull()) {
        proc.at(80);
        // User "1001" with the name "X" gives "1001-X".
        result = userName + "-" + chineseName.toText();
      } else {
        proc.at(100);
        result = userName;
      }
    } else {
      proc.at(130);
      result = userName;
    }
  } catch (...) {
    proc.Fail();
  }
  proc.at(150);
  rs = nullptr;
  proc.at(160);
  proc.LogEnd();
  return result;
}
