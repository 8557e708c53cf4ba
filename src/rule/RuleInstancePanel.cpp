// RuleInstance and the lot information panel: its set-up inside Execute and its three events.
#include "com/Loader.h"
#include "host/ParmQuery.h"
#include "module/ModuleReferences.h"
#include "rule/RuleInstance.h"

using diagnostics::TracedProcedure;

namespace {

// The rule name that the property button asks the host to run.
constexpr const char* LotPropertiesRule = "OV_LotProperties";

}  // namespace

// Panel set-up, statements 120 to 170 of Execute: a failure here is a failure of Execute.
void RuleInstance::SetupLotPanel(TracedProcedure& proc) {
  proc.at(120);
  com::Ref<host::BasicInfo> panel = moBasicInfo.ref();
  proc.at(130);
  const std::string table = gIniFile->ReadValue("LotBasic", "Table");
  const std::string columns = gIniFile->ReadValue("LotBasic", "Columns");
  const std::string itemColumn = gIniFile->ReadValue("LotBasic", "ItemColumn");
  panel->Configure(table, columns, itemColumn);
  proc.at(140);
  panel->Attach(*moMainForm->fraLotBasic, moPanelForm, 1, true);
  proc.at(150);
  panel->Initialize();
  proc.at(160);
  panel->LoadItem(gFWObjects->SelectedLot()->LotId(), gMesDb);
  proc.at(170);
  panel = nullptr;
}

void RuleInstance::moBasicInfo_ItemChanged(const std::string& sItemName, std::int32_t BasicType,
                                           bool& Accept) {
  TracedProcedure proc("RuleInstance", "moBasicInfo_ItemChanged");  // (10), (20)
  com::Ref<host::FwLot> lot;
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    if (BasicType == 1) {
      proc.at(50);
      lot = gFWObjects->LotByName(sItemName);
      proc.at(60);
      if (!lot) {
        proc.at(70);
        Accept = false;
      } else {
        proc.at(90);
        const std::string query = "SELECT LOT_SCRAP FROM LOTBROWSER WHERE LOTID = ?";
        proc.at(100);
        com::Ref<ado::Recordset> rs = gMesDb->OpenRecordset(query, {lot->LotId()});
        proc.at(110);
        const ado::Variant& lotScrap = rs->Field("LOT_SCRAP");
        if (!lotScrap.isNull() && lotScrap.toText() == "N") {
          proc.at(120);
          Accept = false;
          return;  // refused: no completion line
        }
        proc.at(150);
        if (lot->Status() != "Active") {
          proc.at(160);
          Accept = false;
          return;  // refused: no completion line
        }
        proc.at(190);
        gFWObjects->SetSelectedLot(lot);
        proc.at(200);
        moBasicInfo->LoadItem(gFWObjects->SelectedLot()->LotId(), gMesDb);
      }
    } else if (proc.at(220), BasicType == 2) {
      proc.at(230);
      com::Ref<host::FwItem> item = gFWObjects->ItemByName(sItemName);
      proc.at(240);
      if (!item) {
        proc.at(250);
        Accept = false;
      } else {
        proc.at(270);
        gFWObjects->SetSelectedItem(item);
        proc.at(280);
        moBasicInfo->LoadItem(gFWObjects->SelectedItem()->ItemId(), gMesDb);
      }
    }
    // Any other kind of item: nothing.
  } catch (...) {
    proc.Fail();
  }
  proc.at(320);
  lot = nullptr;
  proc.at(330);
  proc.LogEnd();
}

void RuleInstance::moBasicInfo_ParameterButtonClicked() {
  TracedProcedure proc("RuleInstance", "moBasicInfo_ParameterButtonClicked");  // (10), (20)
  com::Ref<host::ParmQuery> parmQuery;
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    parmQuery = com::createInstance<host::ParmQuery>(host::ParmQueryProgId);
    proc.at(50);
    // The database goes as a copy; whatever the component leaves in it becomes gMesDb, which must
    // then be a MesDatabase (or nothing), else gMesDb keeps what it had.
    com::Ref<com::IUnknown> database = gMesDb;
    const std::string lotId = gFWObjects->SelectedLot()->LotId();
    parmQuery->Init(database, lotId);
    gMesDb = com::cast<host::MesDatabase>(database);
  } catch (...) {
    proc.Fail();
  }
  proc.at(60);
  parmQuery = nullptr;
  proc.at(70);
  proc.LogEnd();
}

void RuleInstance::moBasicInfo_PropertyButtonClicked() {
  TracedProcedure proc("RuleInstance", "moBasicInfo_PropertyButtonClicked");  // (10), (20)
  com::Ref<host::FwLot> lot;
  com::Ref<host::FwItem> item;
  com::Ref<host::FwAttributes> attributes;
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    lot = gFWObjects->SelectedLot();
    proc.at(50);
    item = gFWObjects->SelectedItem();
    proc.at(60);
    attributes = gFWObjects->RuleAttributes();
    proc.at(70);
    const std::string user = gFWObjects->UserManager()->ActiveUser()->UserName();
    gFWObjects->Client()->ExecuteRule(LotPropertiesRule, user, lot, item, attributes);
  } catch (...) {
    proc.Fail();
  }
  proc.at(80);
  attributes = nullptr;
  proc.at(90);
  lot = nullptr;
  proc.at(100);
  item = nullptr;
  proc.at(110);
  proc.LogEnd();
}
