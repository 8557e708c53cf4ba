// mes-alarms: the alarm console. Listens on the message buses of one or more workstations and
// shows what arrives (see AlarmConsole.h), or lists the messages kept in the site database.
#include <optional>
#include <string>

#include "AlarmConsole.h"
#include "CommandLine.h"
#include "cancellations/CancellationReport.h"

int main(int argc, char** argv) {
  using namespace meshost::app;
  CommandLine commandLine(
      "mes-alarms",
      "The alarm console: listens on the message bus of each workstation given with --endpoint\n"
      "and shows every message as it arrives, with the time it was received, the endpoint and\n"
      "the fields of an exception alarm. With --store each message is also kept in the site\n"
      "table MES_ALARM ($MES_DATABASE); --list shows what that table holds. Prints \"subscribed\n"
      "ENDPOINT\" on stderr once connected to a workstation. SIGINT or SIGTERM ends it after the\n"
      "message in hand is shown and stored.",
      MES_VERSION);
  commandLine.setExitStatuses(
      {{ExitOk, "done: COUNT messages shown, the list shown, or stopped by a signal"},
       {ExitFailed, "the timeout passed first, a message could not be stored, or the list could not be read"},
       {ExitUsage, "bad usage, or an endpoint or the site database cannot be used"}});
  CLI::App& program = commandLine.program();
  ConsoleOptions console;
  bool list = false, json = false, raw = false;
  std::string from;
  CLI::Option* endpoint =
      program
          .add_option("--endpoint", console.endpoints,
                      "a workstation's bus, as in [MessageBus] Endpoint; repeat for several")
          ->allow_extra_args(false)
          ->check(endpointWithPort())
          ->type_name("ENDPOINT");
  CLI::Option* subject =
      program.add_option("--subject", console.subject, "show only messages whose subject is exactly SUBJECT")
          ->type_name("SUBJECT");
  program
      .add_option("--client", console.filter.clients, "show only alarms of this ClientId; repeat for several")
      ->allow_extra_args(false)
      ->type_name("CLIENT");
  program
      .add_option("--rule", console.filter.rules,
                  "show only alarms of this rule (component title); repeat for several")
      ->allow_extra_args(false)
      ->type_name("RULE");
  CLI::Option* jsonFlag = program.add_flag("--json", json, "one JSON object a line");
  program.add_flag("--raw", raw, "SUBJECT<TAB>MESSAGE, one line each")->excludes(jsonFlag);
  CLI::Option* store = program.add_flag("--store", console.store, "keep every message shown in MES_ALARM");
  CLI::Option* count =
      program.add_option("--count", console.count, "stop after COUNT messages (default: never)")
          ->check(wholeNumberFrom(1))
          ->type_name("COUNT");
  CLI::Option* timeout =
      program.add_option("--timeout-ms", console.timeoutMs, "give up after MS milliseconds (default: never)")
          ->check(wholeNumberFrom(0))
          ->type_name("MS");
  // --list shows the stored messages: it takes none of the options of the bus.
  CLI::Option* listFlag =
      program.add_flag("--list", list, "show the messages kept in MES_ALARM, oldest first, and end")
          ->excludes(endpoint)
          ->excludes(subject)
          ->excludes(store)
          ->excludes(count)
          ->excludes(timeout);
  program
      .add_option("--from", from,
                  "with --list: only messages received at or after DATE (YYYY-MM-DD [HH:MM[:SS]])")
      ->check(dateAndTime())
      ->type_name("DATE")
      ->needs(listFlag);
  program.callback([&] {
    if (!list && console.endpoints.empty())
      throw CLI::RequiredError("--endpoint is required (or --list)", CLI::ExitCodes::RequiredError);
  });

  return commandLine.run(argc, argv, [&] {
    const AlarmOutput output = json ? AlarmOutput::Json : raw ? AlarmOutput::Raw : AlarmOutput::Text;
    if (list) {
      const ListOptions options{from.empty() ? std::nullopt : meshost::lowerTimeBound(from), console.filter,
                                output};
      return listAlarms(options, argc, argv);
    }
    console.output = output;
    return runConsole(console, argc, argv);
  });
}
