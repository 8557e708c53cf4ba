// mes-host report: the site's scrap cancellations, one row each, with whether each left all four
// of its records, as a table, CSV or JSON.
#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

#include "CommandSupport.h"
#include "Commands.h"
#include "cancellations/CancellationReport.h"
#include "cancellations/ReportFormats.h"
#include "sitestore/LotStore.h"

namespace meshost::app {

namespace {

struct ReportOptions {
  std::string from, to;  // as given; "" when not
  std::string user, reasonCode, lotId;
  std::string format = "table";
};

const std::map<std::string, ReportFormat> Formats = {
    {"table", ReportFormat::Table}, {"csv", ReportFormat::Csv}, {"json", ReportFormat::Json}};

// The dates checked to be dates by the parser already.
ReportFilter filterOf(const ReportOptions& options) {
  ReportFilter filter;
  if (!options.from.empty()) filter.from = lowerTimeBound(options.from);
  if (!options.to.empty()) filter.until = upperTimeBound(options.to);
  if (!options.user.empty()) filter.user = options.user;
  if (!options.reasonCode.empty()) filter.reasonCode = options.reasonCode;
  if (!options.lotId.empty()) filter.lotId = options.lotId;
  return filter;
}

// Raised from the row reader when standard output took no more: the report stops there.
struct OutputFailed {};

int printReport(const ReportOptions& options, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  com::Ref<host::MesDatabase> database = connectDatabase();
  if (!database) return ExitUsage;
  // Rows go out as they are read; standard output takes them in large blocks.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  const std::unique_ptr<ReportWriter> writer = reportWriter(Formats.at(options.format), std::cout);
  try {
    readCancellations(LotStore(database), filterOf(options), [&](const Cancellation& c) {
      writer->add(c);
      if (!std::cout) throw OutputFailed{};
    });
    writer->finish();
    std::cout << std::flush;
    if (!std::cout) throw OutputFailed{};
  } catch (const com::Failure& failure) {
    std::cout << std::flush;
    printFailure("report", failure);
    return ExitFailed;
  } catch (const OutputFailed&) {
    std::cerr << "mes-host: report: the report could not be written whole to standard output" << std::endl;
    return ExitFailed;
  }
  return ExitOk;
}

}  // namespace

void addReportCommand(CommandLine& commandLine, ProgramArguments arguments) {
  auto options = std::make_shared<ReportOptions>();
  CLI::App& report = commandLine.addCommand(
      "report",
      "Lists the site's scrap cancellations and whether each left all its records.\n\n"
      "Oldest first: time, lot, user, workstation, reason code and descriptions, comment, group\n"
      "history key, the scraps cancelled, and whether the WIP history, MES_TXN_REASON row,\n"
      "Lot_Scrap change and MES_SCRAP rows are all there, with the verdict of reconcile's checks\n"
      "(cancelled, failed press, half-done: ...).",
      {ExitOk, {ExitFailed, "the site database could not be read"}, ExitUsage},
      [=] { return printReport(*options, arguments.argc, arguments.argv); });
  report.add_option("--from", options->from, "only cancellations at or after DATE (YYYY-MM-DD [HH:MM[:SS]])")
      ->check(dateAndTime())
      ->type_name("DATE");
  report.add_option("--to", options->to, "only cancellations up to DATE, that whole day or minute included")
      ->check(dateAndTime())
      ->type_name("DATE");
  report.add_option("--user", options->user, "only those of user U")->check(notBlank())->type_name("U");
  report.add_option("--reason", options->reasonCode, "only those with reason code CODE")->type_name("CODE");
  report.add_option("--lot", options->lotId, "only those of lot L")->check(notBlank())->type_name("L");
  report.add_option("--format", options->format, "table (default), csv (RFC 4180) or json")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return Formats.contains(text) ? "" : "table, csv or json is needed, not " + text;
          },
          "", "format"))
      ->type_name("FORMAT");
}

}  // namespace meshost::app
