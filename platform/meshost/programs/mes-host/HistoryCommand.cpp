// mes-host history LOTID: prints what the site database recorded about a lot.
#include <QCoreApplication>

#include <iostream>
#include <memory>

#include "CommandSupport.h"
#include "Commands.h"
#include "com/Strings.h"
#include "sitestore/HistoryReport.h"
#include "sitestore/LotStore.h"

namespace meshost::app {

namespace {

int printHistory(const std::string& lotId, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  com::Ref<host::MesDatabase> database = connectDatabase();
  if (!database) return ExitUsage;
  return guarded("history of " + lotId, [&] {
    LotStore store(database);
    const HistoryReport report(store, lotId);
    // A lot that is gone from the host keeps its history; one with neither is most likely mistyped.
    if (report.empty() && !store.findLot(lotId)) {
      std::cerr << "mes-host: lot " << com::text::terminalSafe(lotId)
                << " is not in the host and has no records" << std::endl;
      return ExitFailed;
    }
    std::cout << report.text() << std::flush;
    return ExitOk;
  });
}

}  // namespace

void addHistoryCommand(CommandLine& commandLine, ProgramArguments arguments) {
  auto lotId = std::make_shared<std::string>();
  CLI::App& history = commandLine.addCommand(
      "history", "Prints what the site database recorded about a lot.",
      {ExitOk,
       {ExitFailed, "the lot is neither in the host nor in its records, or a database error"},
       ExitUsage},
      [=] { return printHistory(*lotId, arguments.argc, arguments.argv); });
  history.add_option("LOTID", *lotId, "the lot")->required()->type_name("");
}

}  // namespace meshost::app
