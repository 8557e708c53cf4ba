// mes-host lots [--scrapped]: the site's lots as the site sees them (LOTBROWSER), one a line: lot,
// status, scrap flag, current step, so that a person can see what the rule can run on.
#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CommandSupport.h"
#include "Commands.h"
#include "com/Strings.h"
#include "sitestore/SiteLots.h"

namespace meshost::app {

namespace {

using Row = std::array<std::string, 4>;

int listLots(bool scrappedOnly, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  com::Ref<host::MesDatabase> database = connectDatabase();
  if (!database) return ExitUsage;
  return guarded("lots", [&] {
    const auto shown = [](const std::optional<std::string>& value) {
      return value ? com::text::terminalSafe(*value) : std::string("-");
    };
    std::vector<Row> rows{{"LOT", "STATUS", "LOT_SCRAP", "STEP"}};
    for (const SiteLot& lot : siteLots(*database, scrappedOnly))
      rows.push_back({com::text::terminalSafe(lot.lotId), com::text::terminalSafe(lot.status),
                      shown(lot.lotScrap), shown(lot.stepName)});
    if (rows.size() == 1) {
      std::cerr << "mes-host: "
                << (scrappedOnly ? "no lot of the site is scrapped" : "the site holds no lots") << std::endl;
      return ExitOk;
    }
    std::array<std::size_t, 4> widths{};
    for (const Row& row : rows)
      for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], com::text::length(row[i]));
    for (const Row& row : rows) {
      std::string line;
      for (std::size_t i = 0; i < row.size(); ++i) {
        line += row[i];
        if (i + 1 < row.size()) line += std::string(widths[i] - com::text::length(row[i]) + 2, ' ');
      }
      std::cout << line << '\n';
    }
    std::cout << std::flush;
    return ExitOk;
  });
}

}  // namespace

void addLotsCommand(CommandLine& commandLine, ProgramArguments arguments) {
  auto scrapped = std::make_shared<bool>(false);
  CLI::App& lots = commandLine.addCommand(
      "lots", "Lists the site's lots, one a line: status, scrap flag (Lot_Scrap) and current step.",
      {ExitOk, {ExitFailed, "a database error"}, ExitUsage},
      [=] { return listLots(*scrapped, arguments.argc, arguments.argv); });
  lots.add_flag("--scrapped", *scrapped, "only the scrapped lots (Lot_Scrap Y), which the rule can run on");
}

}  // namespace meshost::app
