#include "sitestore/SiteSchema.h"

#include <array>
#include <cstdlib>
#include <map>
#include <vector>

#include "ado/Recordset.h"
#include "com/Failure.h"
#include "com/Strings.h"
#include "sitestore/HostFailures.h"

namespace meshost {

namespace {

using Engine = meslib::DatabaseSetting::Engine;

// The versions before MES_SCHEMA_VERSION, told by their tables: "NAME: COLUMN ..." for a table,
// its columns in order, and "NAME (view)" for a view.
struct UnstampedRelease {
  SchemaVersion version;
  std::array<std::string_view, 2> objects;  // the tables of both releases, then the release's own
};

// The tables and views both releases have alike.
constexpr std::string_view TablesOfBoth =
    "dual: DUMMY\n"
    "MES_SEQUENCE: NAME LAST_VALUE INCREMENT\n"
    "MES_Reason_Code: REASON_ID ReasonCategory ReasonClass Station CustomerFlag DeleteFlag ReasonCode "
    "Description_Chi Description_Eng CREATE_TIME\n"
    "MES_TXN_REASON: TXN_REASON_ID GROUPHISTKEY REASONCODE COMMENTS CREATE_TIME\n"
    "MES_SCRAP: SCRAP_ID SCRAPLOTID GROUPHISTKEY SCRAPDATE SCRAPUSER SCRAPQTY REASONCODE DELETEFLAG "
    "GROUPHISTKEY_CANCEL CANCELDATE CANCELUSER MODIFYDATE MODIFYUSER\n"
    "MES_LOT_INFO: LotId OVLotStatus ModifyDate ModifyUser\n"
    "ERP_EMPLOYEE: EMP_NO NAME_IN_CHINESE NAME_IN_ENGLISH DEPARTMENT\n"
    "V_ERP_HR (view)\n"
    "FW_LOT: LOTID STATUS STEP_SELECTOR PRODUCT QUANTITY CREATE_TIME\n"
    "FW_LOT_STEP: LOTID POSITION NAME RULE_INDEX\n"
    "FW_STEP_RULE: LOTID STEP_POSITION POSITION NAME\n"
    "FW_ITEM: ITEMID NAME\n"
    "FW_WIP_HISTORY: HISTORY_ID LOTID RULE_NAME USER_NAME GROUPHISTKEY REASON_CODE DESCRIPTION COMMENTS "
    "TXN_TIME\n"
    "LOTBROWSER (view)\n";

const UnstampedRelease UnstampedReleases[] = {
    {{1, ""},
     {TablesOfBoth,
      "FW_LOT_ATTRIBUTE: LOTID NAME VALUE\n"
      "FW_ATTRIBUTE_HISTORY: ID LOTID NAME OLD_VALUE NEW_VALUE USER_NAME TXN_TIME\n"}},
    {{2, "1.2.0.4"},
     {TablesOfBoth,
      "FW_LOT_ATTRIBUTE: LOTID NAME VALUE POSITION\n"
      "FW_ATTRIBUTE_HISTORY: ID LOTID NAME OLD_VALUE NEW_VALUE USER_NAME HISTORY_ID TXN_TIME\n"
      "MES_ALARM: ALARM_ID RECEIVED_TIME ENDPOINT SUBJECT MESSAGE MODULE_NAME PROCEDURE_NAME STATEMENT_NO "
      "RULE_NAME CLIENT_ID SERVER_TIME ERROR_NUMBER DESCRIPTION\n"}},
};

constexpr const char* StampTable = "MES_SCHEMA_VERSION";

// A table with its columns (names in lower case, in order) or a view.
struct CatalogueObject {
  bool view = false;
  std::vector<std::string> columns;
};
// By name in lower case; the name as the site writes it is kept for messages.
struct Catalogue {
  std::map<std::string, CatalogueObject> objects;
  std::map<std::string, std::string> spelled;
};

Catalogue catalogueOf(const UnstampedRelease& release) {
  Catalogue catalogue;
  std::string lines;
  for (std::string_view part : release.objects) lines += part;
  for (const std::string& line : com::text::split(lines, '\n')) {
    if (line.empty()) continue;
    CatalogueObject object;
    std::string name;
    if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
      name = line.substr(0, colon);
      for (const std::string& column : com::text::split(com::text::trim(line.substr(colon + 1)), ' '))
        object.columns.push_back(com::text::lower(column));
    } else {
      name = line.substr(0, line.find(' '));
      object.view = true;
    }
    catalogue.spelled[com::text::lower(name)] = name;
    catalogue.objects[com::text::lower(name)] = std::move(object);
  }
  return catalogue;
}

// The tables and views of the connected database in its current schema, with the tables' columns.
Catalogue readCatalogue(host::MesDatabase& db, Engine engine) {
  Catalogue catalogue;
  const auto add = [&](const std::string& name, bool view) {
    catalogue.spelled[com::text::lower(name)] = name;
    catalogue.objects[com::text::lower(name)].view = view;
  };
  if (engine == Engine::Sqlite) {
    std::vector<std::string> tables;
    for (auto rs = db.OpenRecordset("SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') "
                                    "AND name NOT LIKE 'sqlite!_%' ESCAPE '!'");
         !rs->Eof(); rs->MoveNext()) {
      const std::string name = rs->Field(1).toTextOrEmpty();
      add(name, rs->Field(0).toTextOrEmpty() == "view");
      if (rs->Field(0).toTextOrEmpty() == "table") tables.push_back(name);
    }
    // A view's columns are not read: that would fail on a view whose tables are gone.
    for (const std::string& table : tables)
      for (auto rs = db.OpenRecordset("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table});
           !rs->Eof(); rs->MoveNext())
        catalogue.objects[com::text::lower(table)].columns.push_back(
            com::text::lower(rs->Field(0).toTextOrEmpty()));
    return catalogue;
  }
  for (auto rs = db.OpenRecordset("SELECT table_name, table_type FROM information_schema.tables WHERE "
                                  "table_schema = current_schema()");
       !rs->Eof(); rs->MoveNext())
    add(rs->Field(0).toTextOrEmpty(), rs->Field(1).toTextOrEmpty() == "VIEW");
  for (auto rs = db.OpenRecordset(
           "SELECT c.table_name, c.column_name FROM information_schema.columns c "
           "JOIN information_schema.tables t ON t.table_schema = c.table_schema "
           "AND t.table_name = c.table_name AND t.table_type = 'BASE TABLE' "
           "WHERE c.table_schema = current_schema() ORDER BY c.table_name, c.ordinal_position");
       !rs->Eof(); rs->MoveNext())
    catalogue.objects[com::text::lower(rs->Field(0).toTextOrEmpty())].columns.push_back(
        com::text::lower(rs->Field(1).toTextOrEmpty()));
  return catalogue;
}

// Whether the stamp table is there as a table (not a view of that name).
bool hasStampTable(host::MesDatabase& db, Engine engine) {
  auto rs =
      engine == Engine::Sqlite
          ? db.OpenRecordset("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                             {StampTable})
          : db.OpenRecordset(
                "SELECT 1 FROM pg_class WHERE relkind IN ('r', 'p') AND relname = ? "
                "AND relnamespace = current_schema()::regnamespace",
                {com::text::lower(StampTable)});
  return !rs->Eof();
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

// What the site lacks or holds otherwise against a release's tables; its extra objects count for
// nothing.
std::vector<std::string> differences(const Catalogue& release, const Catalogue& site) {
  std::vector<std::string> found;
  for (const auto& [name, object] : release.objects) {
    const std::string& spelled = release.spelled.at(name);
    const auto it = site.objects.find(name);
    if (it == site.objects.end()) {
      found.push_back("no " + std::string(object.view ? "view " : "table ") + spelled);
    } else if (it->second.view != object.view) {
      found.push_back(spelled + " is a " + (it->second.view ? "view" : "table") + ", not a " +
                      (object.view ? "view" : "table"));
    } else if (!object.view && it->second.columns != object.columns) {
      found.push_back(spelled + " has the columns " +
                      com::text::terminalSafe(com::text::upper(joined(it->second.columns, ", "))) +
                      " instead of " + com::text::upper(joined(object.columns, ", ")));
    }
  }
  return found;
}

std::string knownReleases() {
  std::string out;
  for (const UnstampedRelease& release : UnstampedReleases)
    out += (out.empty() ? "" : " or ") + release.version.describe();
  return out;
}

// The stamp's row, or what is wrong with it.
SiteSchema readStamp(host::MesDatabase& db) {
  SiteSchema schema;
  schema.stamped = true;
  auto rs = db.OpenRecordset(std::string("SELECT * FROM ") + StampTable);
  std::int32_t versionField = -1, releaseField = -1;
  for (std::int32_t i = 0; i < rs->FieldCount(); ++i) {
    const std::string name = com::text::lower(rs->FieldName(i));
    if (name == "version") versionField = i;
    if (name == "release") releaseField = i;
  }
  const std::string expected = std::string("; expected one row with a whole VERSION from ") +
                               std::to_string(FirstStampedSchemaVersion) + " on and its RELEASE";
  if (versionField < 0 || releaseField < 0) {
    schema.found = std::string(StampTable) + " lacks its VERSION or RELEASE column" + expected;
    return schema;
  }
  if (rs->RecordCount() != 1) {
    schema.found =
        std::string(StampTable) + " holds " + std::to_string(rs->RecordCount()) + " rows" + expected;
    return schema;
  }
  // Texts of the site go into messages on a terminal: escaped, as history and report show them.
  const ado::Variant& version = rs->Field(versionField);
  const std::string release = com::text::terminalSafe(rs->Field(releaseField).toTextOrEmpty());
  if (version.kind() != ado::Variant::Kind::Integer || version.toInteger() < FirstStampedSchemaVersion ||
      version.toInteger() > 1000000 || release.empty()) {
    schema.found = std::string(StampTable) + " holds VERSION " +
                   (version.isNull() ? std::string("NULL")
                                     : "'" + com::text::terminalSafe(version.toTextOrEmpty()) + "'") +
                   ", RELEASE " + (release.empty() ? std::string("''") : "'" + release + "'") + expected;
    return schema;
  }
  schema.version = SchemaVersion{static_cast<int>(version.toInteger()), release};
  return schema;
}

}  // namespace

int currentSchemaVersion() {
  return MES_SITE_SCHEMA_VERSION;
}

std::string currentRelease() {
  return MES_RELEASE;
}

std::string SchemaVersion::describe() const {
  return "schema version " + std::to_string(number) +
         (release.empty() ? std::string(" (the first release)") : " (release " + release + ")");
}

SiteSchema findSiteSchema(host::MesDatabase& database, Engine engine) {
  if (hasStampTable(database, engine)) return readStamp(database);

  const Catalogue site = readCatalogue(database, engine);
  SiteSchema schema;
  if (site.objects.empty()) {
    schema.found = "it holds no tables; expected the tables of " + knownReleases();
    return schema;
  }
  std::vector<std::string> closest;
  const UnstampedRelease* nearest = nullptr;
  for (const UnstampedRelease& release : UnstampedReleases) {
    std::vector<std::string> found = differences(catalogueOf(release), site);
    if (found.empty()) {
      schema.version = release.version;
      return schema;
    }
    if (!nearest || found.size() <= closest.size()) {
      nearest = &release;
      closest = std::move(found);
    }
  }
  const std::size_t shown = std::min<std::size_t>(closest.size(), 5);
  schema.found =
      std::string("it has no ") + StampTable + " table, and its tables are not those of " + knownReleases() +
      ": against " + nearest->version.describe() + ", " +
      joined(std::vector<std::string>(closest.begin(), closest.begin() + static_cast<long>(shown)), "; ") +
      (closest.size() > shown ? "; and " + std::to_string(closest.size() - shown) + " more" : "") +
      "; expected the tables of one of those, or " + StampTable + " of schema version " +
      std::to_string(FirstStampedSchemaVersion) + " or later";
  return schema;
}

SchemaVersion acceptedSiteSchema(const SiteSchema& schema, const meslib::DatabaseSetting& setting, int target,
                                 bool olderAccepted, const std::string& unchanged) {
  if (!schema.version)
    com::raise(failures::NotASiteDatabase, "the database " + setting.shown() +
                                               " is not a site database of this release or an earlier one: " +
                                               schema.found + "; " + unchanged + ".");
  const SchemaVersion& version = *schema.version;
  const std::string site = "the site database " + setting.shown() + " has " + version.describe();
  const std::string ours =
      "schema version " + std::to_string(target) + " of this release (" + currentRelease() + ")";
  if (version.number > target)
    com::raise(failures::SiteSchemaMismatch, site + ", newer than " + ours +
                                                 ". Use the programs of release " + version.release +
                                                 " or later on this site; " + unchanged + ".");
  if (version.number < target && !olderAccepted)
    com::raise(
        failures::SiteSchemaMismatch,
        site + "; this program needs " + ours +
            ". Bring the site forward once with `mes-host upgrade` (stop its workstations and back it up "
            "first); " +
            unchanged + ".");
  return version;
}

void requireCurrentSiteSchema(host::MesDatabase& database, const meslib::DatabaseSetting& setting) {
  acceptedSiteSchema(findSiteSchema(database, setting.engine), setting, currentSchemaVersion(), false,
                     "nothing was read or written");
}

void requireCurrentSiteSchema(host::MesDatabase& database) {
  const char* text = std::getenv("MES_DATABASE");
  std::string error;
  const std::optional<meslib::DatabaseSetting> setting =
      meslib::parseDatabaseSetting(text ? text : "", error);
  if (!setting) com::raise(failures::SiteNotOpened, error);
  requireCurrentSiteSchema(database, *setting);
}

}  // namespace meshost
