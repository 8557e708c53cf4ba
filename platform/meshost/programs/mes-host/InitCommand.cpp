// mes-host init [--demo]: creates the site's schema (and the demo data) in the database MES_DATABASE
// names, from the scripts built into the program.
#include <QCoreApplication>

#include <iostream>
#include <memory>
#include <optional>

#include "CommandSupport.h"
#include "Commands.h"
#include "com/Strings.h"
#include "meslib/DatabaseSetting.h"
#include "sitestore/HostFailures.h"
#include "sitestore/SiteInit.h"

namespace meshost::embedded {
extern const char SchemaSql[];
extern const char SchemaPostgresqlSql[];
extern const char DemoSql[];
}  // namespace meshost::embedded

namespace meshost::app {

namespace {

int initSite(bool demo, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::optional<meslib::DatabaseSetting> setting = databaseSetting();
  if (!setting) return ExitUsage;
  try {
    initSiteDatabase(*setting, {embedded::SchemaSql, embedded::SchemaPostgresqlSql,
                                demo ? std::optional<std::string_view>(embedded::DemoSql) : std::nullopt});
  } catch (const com::Failure& failure) {
    if (failure.number() == failures::SiteNotOpened) {
      std::cerr << "mes-host: " << com::text::terminalSafe(failure.description()) << std::endl;
      return ExitUsage;
    }
    printFailure(demo ? "init --demo failed" : "init failed", failure);
    return ExitFailed;
  }
  std::cout << (demo ? "schema and demo data created in " : "schema created in ") << setting->shown()
            << std::endl;
  return ExitOk;
}

}  // namespace

void addInitCommand(CommandLine& commandLine, ProgramArguments arguments) {
  auto demo = std::make_shared<bool>(false);
  CLI::App& init = commandLine.addCommand(
      "init", "Creates the site's schema in the database MES_DATABASE names (SQLite or PostgreSQL).",
      {ExitOk, ExitFailed, ExitUsage}, [=] {
        return guarded(*demo ? "init --demo" : "init",
                       [&] { return initSite(*demo, arguments.argc, arguments.argv); });
      });
  init.add_flag("--demo", *demo, "also load the demo lots, users and reason codes");
}

}  // namespace meshost::app
