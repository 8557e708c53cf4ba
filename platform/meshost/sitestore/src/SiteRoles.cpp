#include "sitestore/SiteRoles.h"

#include "ado/Recordset.h"
#include "com/Failure.h"
#include "com/Strings.h"
#include "sitestore/HostFailures.h"
#include "sitestore/Transaction.h"

namespace meshost {

namespace {

// The rights of a job: privileges on objects, as GRANT writes them.
struct Right {
  std::string_view privileges;
  std::string_view objects;
};

constexpr Right WorkstationRights[] = {
    {"SELECT",
     "dual, MES_SCHEMA_VERSION, MES_Reason_Code, V_ERP_HR, LOTBROWSER, FW_LOT_STEP, FW_STEP_RULE, FW_ITEM"},
    {"SELECT, INSERT", "MES_TXN_REASON, FW_WIP_HISTORY, FW_ATTRIBUTE_HISTORY"},
    // The host stores an attribute a lot did not have yet, and writes the lot's row to hold it.
    {"SELECT, INSERT, UPDATE (VALUE)", "FW_LOT_ATTRIBUTE"},
    {"SELECT, UPDATE (STATUS)", "FW_LOT"},
    {"SELECT, UPDATE (DELETEFLAG, GROUPHISTKEY_CANCEL, CANCELDATE, CANCELUSER, MODIFYDATE, MODIFYUSER)",
     "MES_SCRAP"},
    {"SELECT, UPDATE (OVLotStatus, ModifyDate, ModifyUser)", "MES_LOT_INFO"},
    {"EXECUTE", "FUNCTION MES_NEXT_VALUE(TEXT)"},
};
constexpr Right ReportRights[] = {
    {"SELECT",
     "MES_SCHEMA_VERSION, MES_Reason_Code, MES_TXN_REASON, MES_SCRAP, MES_LOT_INFO, FW_LOT_ATTRIBUTE, "
     "FW_WIP_HISTORY, FW_ATTRIBUTE_HISTORY"},
};
constexpr Right ConsoleRights[] = {
    {"SELECT", "MES_SCHEMA_VERSION"},
    {"SELECT, INSERT", "MES_ALARM"},
};

template <std::size_t N>
std::vector<Right> list(const Right (&rights)[N]) {
  return {rights, rights + N};
}

std::vector<Right> rightsOf(SiteJob job) {
  switch (job) {
    case SiteJob::Workstation:
      return list(WorkstationRights);
    case SiteJob::Report:
      return list(ReportRights);
    case SiteJob::Console:
      return list(ConsoleRights);
  }
  return {};
}

// A name as an SQL identifier, quoted: the role's name goes into the statement text, which GRANT
// cannot take as a bound value.
std::string identifier(const std::string& name) {
  std::string out = "\"";
  for (const char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Revokes what role holds on the site's objects, then grants it the job's rights.
void applyRights(host::MesDatabase& db, SiteJob job, const std::string& role) {
  const std::string schema = identifier(db.OpenRecordset("SELECT current_schema()")->Field(0).toText());
  const std::string to = identifier(role);
  for (const char* kind : {"TABLES", "SEQUENCES", "FUNCTIONS"})
    db.ExecuteSql(std::string("REVOKE ALL ON ALL ") + kind + " IN SCHEMA " + schema + " FROM " + to, {}, 0);
  for (const Right& right : rightsOf(job)) {
    const bool function = right.objects.starts_with("FUNCTION ");
    db.ExecuteSql("GRANT " + std::string(right.privileges) + " ON " + (function ? "" : "TABLE ") +
                      std::string(right.objects) + " TO " + to,
                  {}, 0);
  }
}

}  // namespace

std::string_view jobName(SiteJob job) {
  switch (job) {
    case SiteJob::Workstation:
      return "workstation";
    case SiteJob::Report:
      return "report";
    case SiteJob::Console:
      return "console";
  }
  return {};
}

std::string jobDescription(SiteJob job) {
  return job == SiteJob::Workstation ? "a workstation"
         : job == SiteJob::Report    ? "a reader of the report"
                                     : "an alarm console";
}

std::optional<SiteJob> jobNamed(std::string_view name) {
  for (const SiteJob job : {SiteJob::Workstation, SiteJob::Report, SiteJob::Console})
    if (jobName(job) == name) return job;
  return std::nullopt;
}

std::string siteOwner(host::MesDatabase& database) {
  auto rs = database.OpenRecordset(
      "SELECT pg_get_userbyid(relowner) FROM pg_class WHERE relname = 'fw_lot' AND relkind IN ('r', 'p') "
      "AND relnamespace = current_schema()::regnamespace");
  return rs->Eof() ? std::string() : rs->Field(0).toTextOrEmpty();
}

std::string connectedRole(host::MesDatabase& database) {
  return database.OpenRecordset("SELECT current_user")->Field(0).toTextOrEmpty();
}

void requireSiteOwner(host::MesDatabase& database, const meslib::DatabaseSetting& setting,
                      const std::string& task) {
  const std::string owner = siteOwner(database);
  const std::string connected = connectedRole(database);
  // A database without the site's tables has no owner to ask for; the schema check names it.
  if (owner.empty() || owner == connected) return;
  com::raise(failures::NotTheSiteOwner, "the site database " + setting.shown() + " belongs to the role " +
                                            com::text::terminalSafe(owner) + "; only its owner may " + task +
                                            ", and MES_DATABASE connects as " +
                                            com::text::terminalSafe(connected) + ". Connect as " +
                                            com::text::terminalSafe(owner) + "; nothing was changed.");
}

void grantSiteJob(host::MesDatabase& database, const meslib::DatabaseSetting& setting, SiteJob job,
                  const std::string& role) {
  requireSiteOwner(database, setting, "grant rights on it");
  const std::string owner = siteOwner(database);
  const std::string shown = com::text::terminalSafe(role);
  const auto refuse = [&](const std::string& why) {
    com::raise(failures::RoleNotGrantable,
               "the role " + shown + " " + why + "; nothing was changed on " + setting.shown() + ".");
  };
  auto rs = database.OpenRecordset(
      "SELECT CASE WHEN rolcanlogin THEN 1 ELSE 0 END, CASE WHEN rolsuper THEN 1 ELSE 0 END, "
      "CASE WHEN pg_has_role(rolname, ?, 'MEMBER') THEN 1 ELSE 0 END FROM pg_roles WHERE rolname = ?",
      {owner, role});
  if (rs->Eof())
    refuse("does not exist on the server (make it first, for example CREATE ROLE " + identifier(shown) +
           " LOGIN)");
  if (role == owner) refuse("is the site's owner, which holds every right on it already");
  if (rs->Field(1).toInteger() != 0) refuse("is a superuser, whom no grant can limit");
  if (rs->Field(2).toInteger() != 0)
    refuse("is a member of the site's owner " + com::text::terminalSafe(owner) +
           " and holds its rights through it; revoke that membership first");
  if (rs->Field(0).toInteger() == 0) refuse("cannot log in (a group role); name a login role");

  Transaction transaction(database);
  applyRights(database, job, role);
  database.ExecuteSql("DELETE FROM MES_ROLE_GRANT WHERE ROLE_NAME = ?", {role}, 0);
  database.ExecuteSql("INSERT INTO MES_ROLE_GRANT (ROLE_NAME, JOB) VALUES (?, ?)",
                      {role, std::string(jobName(job))}, 0);
  transaction.commit();
}

std::vector<std::string> regrantSiteJobs(host::MesDatabase& database) {
  std::vector<std::pair<std::string, std::string>> granted;
  for (auto rs = database.OpenRecordset(
           "SELECT g.ROLE_NAME, g.JOB, CASE WHEN r.rolname IS NULL THEN 0 ELSE 1 END FROM MES_ROLE_GRANT g "
           "LEFT JOIN pg_roles r ON r.rolname = g.ROLE_NAME ORDER BY g.ROLE_NAME");
       !rs->Eof(); rs->MoveNext())
    granted.emplace_back(rs->Field(0).toTextOrEmpty(),
                         rs->Field(2).toInteger() != 0 ? rs->Field(1).toTextOrEmpty() : std::string());
  std::vector<std::string> lines;
  for (const auto& [role, name] : granted) {
    const std::string shown = com::text::terminalSafe(role);
    const std::optional<SiteJob> job = jobNamed(name);
    if (!job) {
      lines.push_back(shown + " is no longer a role of the server: left without rights");
      continue;
    }
    applyRights(database, *job, role);
    lines.push_back(shown + " keeps the rights of " + jobDescription(*job));
  }
  return lines;
}

}  // namespace meshost
