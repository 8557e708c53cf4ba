// mes-host upgrade: brings the site database MES_DATABASE names to this release's schema version,
// one step of data/upgrade (built into the program) at a time, printing each (sitestore/SiteUpgrade.h).
#include <QCoreApplication>

#include <iostream>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "CommandSupport.h"
#include "Commands.h"
#include "com/Strings.h"
#include "meslib/DatabaseSetting.h"
#include "sitestore/HostFailures.h"
#include "sitestore/SiteConnection.h"
#include "sitestore/SiteUpgrade.h"

namespace meshost::embedded {
const std::vector<std::pair<std::string_view, std::string_view>>& upgradeStepFiles();
}  // namespace meshost::embedded

namespace meshost::app {

namespace {

int upgrade(int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::optional<meslib::DatabaseSetting> setting = databaseSetting();
  if (!setting) return ExitUsage;
  std::string message;
  com::Ref<host::MesDatabase> database = connectSiteDatabase(message, SchemaCheck::None);
  if (!database) {
    std::cerr << "mes-host: " << com::text::terminalSafe(message) << std::endl;
    return ExitUsage;
  }
  std::vector<UpgradeStep> steps;
  for (const auto& [name, text] : embedded::upgradeStepFiles()) steps.push_back(parseUpgradeStep(name, text));
  try {
    upgradeSite(*database, *setting, steps, std::cout);
  } catch (const com::Failure& failure) {
    if (failure.number() == failures::NotASiteDatabase || failure.number() == failures::SiteSchemaMismatch ||
        failure.number() == failures::NotTheSiteOwner) {
      std::cerr << "mes-host: " << com::text::terminalSafe(failure.description()) << std::endl;
      return ExitUsage;
    }
    printFailure("upgrade failed", failure);
    return ExitFailed;
  }
  return ExitOk;
}

}  // namespace

void addUpgradeCommand(CommandLine& commandLine, ProgramArguments arguments) {
  commandLine.addCommand(
      "upgrade",
      "Brings the site database MES_DATABASE names to this release's schema, one step at a time.\n\n"
      "Prints each step as it goes, then the schema version reached; on a site already there it says\n"
      "so. Each step is one transaction: a step that fails is rolled back and leaves the site at the\n"
      "last version reached. Stop the site's workstations and back the database up first. On a\n"
      "PostgreSQL server, run it as the site's owner; the roles given a job keep their rights.",
      {{ExitOk, "the site is at this release's schema version (brought there, or already)"},
       {ExitFailed, "a step failed and was rolled back; the site stays at the version it reached"},
       {ExitUsage,
        "bad usage, MES_DATABASE unusable, the site is newer or of no known release, or (on a server) "
        "MES_DATABASE connects as another role than the site's owner"}},
      [=] { return guarded("upgrade", [&] { return upgrade(arguments.argc, arguments.argv); }); });
}

}  // namespace meshost::app
