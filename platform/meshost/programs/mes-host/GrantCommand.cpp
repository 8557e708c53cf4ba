// mes-host grant JOB ROLE: gives an existing login role of the site's PostgreSQL server exactly the
// rights of a job on the site (sitestore/SiteRoles.h), run by the site's owner.
#include <QCoreApplication>

#include <iostream>
#include <memory>
#include <optional>

#include "CommandSupport.h"
#include "Commands.h"
#include "com/Strings.h"
#include "meslib/DatabaseSetting.h"
#include "sitestore/HostFailures.h"
#include "sitestore/SiteRoles.h"

namespace meshost::app {

namespace {

int grant(SiteJob job, const std::string& role, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::optional<meslib::DatabaseSetting> setting = databaseSetting();
  if (!setting) return ExitUsage;
  if (setting->engine != meslib::DatabaseSetting::Engine::Postgresql) {
    std::cerr << "mes-host: grant: database roles do not apply to an SQLite site: the file's permissions "
                 "are the control (the file and its folder writable only by those who run the site's "
                 "workstations)"
              << std::endl;
    return ExitUsage;
  }
  com::Ref<host::MesDatabase> database = connectDatabase();
  if (!database) return ExitUsage;
  try {
    grantSiteJob(*database, *setting, job, role);
  } catch (const com::Failure& failure) {
    if (failure.number() == failures::NotTheSiteOwner || failure.number() == failures::RoleNotGrantable) {
      std::cerr << "mes-host: grant: " << com::text::terminalSafe(failure.description()) << std::endl;
      return ExitUsage;
    }
    printFailure("grant failed, nothing was changed", failure);
    return ExitFailed;
  }
  std::cout << com::text::terminalSafe(role) << " holds the rights of " << jobDescription(job) << " on "
            << setting->shown() << " and no others there" << std::endl;
  return ExitOk;
}

}  // namespace

void addGrantCommand(CommandLine& commandLine, ProgramArguments arguments) {
  struct Options {
    std::string job;
    std::string role;
  };
  auto options = std::make_shared<Options>();
  CLI::App& command = commandLine.addCommand(
      "grant",
      "Gives a login role of the site's PostgreSQL server exactly the rights of a job on the site.\n\n"
      "workstation: what run, lots, history and reconcile need; report: what report reads; console:\n"
      "what mes-alarms --store and --list need. Any other right the role held on the site's tables,\n"
      "views, sequences and functions is revoked, and upgrade grants the rights again. Run it as the\n"
      "site's owner (the role that ran init). On an SQLite site it does not apply.",
      {ExitOk,
       {ExitFailed, "a database error; nothing was changed"},
       {ExitUsage,
        "bad usage, MES_DATABASE unusable or an SQLite site, not connected as the site's owner, or a role "
        "that cannot be given a job (none of that name, no login, the owner, a superuser, a member of the "
        "owner)"}},
      [=] {
        return guarded("grant", [&] {
          return grant(*jobNamed(options->job), options->role, arguments.argc, arguments.argv);
        });
      });
  command.add_option("JOB", options->job, "workstation, report or console")
      ->required()
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return jobNamed(text)
                       ? ""
                       : "workstation, report or console is needed, not " + com::text::terminalSafe(text);
          },
          "", "job"))
      ->type_name("");
  command.add_option("ROLE", options->role, "an existing login role of the server")
      ->required()
      ->check(notBlank())
      ->type_name("");
}

}  // namespace meshost::app
