#include "sitestore/SiteLots.h"

#include "ado/Recordset.h"

namespace meshost {

std::vector<SiteLot> siteLots(host::MesDatabase& database, bool scrappedOnly) {
  com::Ref<ado::Recordset> rs =
      database.OpenRecordset(std::string("SELECT LOTID, STATUS, LOT_SCRAP, STEPNAME FROM LOTBROWSER") +
                             (scrappedOnly ? " WHERE LOT_SCRAP = 'Y'" : "") + " ORDER BY LOTID");
  const auto optional = [&](const char* name) -> std::optional<std::string> {
    const ado::Variant& value = rs->Field(name);
    return value.isNull() ? std::nullopt : std::optional(value.toTextOrEmpty());
  };
  std::vector<SiteLot> lots;
  for (; !rs->Eof(); rs->MoveNext())
    lots.push_back({rs->Field("LOTID").toTextOrEmpty(), rs->Field("STATUS").toTextOrEmpty(),
                    optional("LOT_SCRAP"), optional("STEPNAME")});
  return lots;
}

}  // namespace meshost
