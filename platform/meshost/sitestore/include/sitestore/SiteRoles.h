// The database roles of a site on a PostgreSQL server: the site's owner, the role that made it with
// `mes-host init` and the only one `init` and `upgrade` use, and the login roles it gives a job with
// `mes-host grant` (one per workstation, say), each with exactly the rights that job needs:
//
//   workstation  what `run`, `lots`, `history` and `reconcile` need: SELECT where they read, INSERT
//                into the history and reason tables and the lot's attributes, UPDATE of only the
//                columns the rule and the host change, EXECUTE of MES_NEXT_VALUE (the key counter,
//                advanced with the owner's rights); no DELETE, TRUNCATE, DDL or trigger rights
//   report       what `report` reads, SELECT only
//   console      what `mes-alarms --store` and `--list` need: INSERT into MES_ALARM and SELECT of it
//
// The roles and their jobs are recorded in MES_ROLE_GRANT, so that `mes-host upgrade` gives each
// role its rights again once its steps have run (a step may make a table anew). History, reason,
// alarm and cancelled scrap rows are kept as written for every role but the owner by the schema's
// triggers (MES_OWNER_ONLY). On SQLite there are no roles: the file's permissions are the control.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/MesDatabase.h"
#include "meslib/DatabaseSetting.h"

namespace meshost {

enum class SiteJob { Workstation, Report, Console };

// "workstation", "report", "console", and back; nothing for another word.
std::string_view jobName(SiteJob job);
std::optional<SiteJob> jobNamed(std::string_view name);
// "a workstation", "a reader of the report", "an alarm console".
std::string jobDescription(SiteJob job);

// On a server site: the role that owns the site's tables ("" when there are none), and the role
// connected.
std::string siteOwner(host::MesDatabase& database);
std::string connectedRole(host::MesDatabase& database);

// Raises failures::NotTheSiteOwner unless the role connected owns the site's tables (setting names
// the site in the message, task says what only the owner may do: "upgrade it"); a database without
// them passes.
void requireSiteOwner(host::MesDatabase& database, const meslib::DatabaseSetting& setting,
                      const std::string& task);

// Gives role exactly the rights of job on the site, revoking any other it held on the site's tables,
// views, sequences and functions, and records it; one transaction. Run by the site's owner (else
// failures::NotTheSiteOwner); a role that does not exist, cannot log in, is the owner, a superuser
// or a member of the owner raises failures::RoleNotGrantable. Nothing is changed on a failure.
void grantSiteJob(host::MesDatabase& database, const meslib::DatabaseSetting& setting, SiteJob job,
                  const std::string& role);

// Gives every role MES_ROLE_GRANT records its job's rights again, inside the caller's transaction;
// one line for each role ("ws1 keeps the rights of a workstation", or that it is no longer there).
std::vector<std::string> regrantSiteJobs(host::MesDatabase& database);

}  // namespace meshost
