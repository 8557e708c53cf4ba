#include "CommandLine.h"

#include "cancellations/CancellationReport.h"
#include "com/Failure.h"
#include "com/Strings.h"

#include <iostream>
#include <memory>
#include <sstream>

namespace meshost::app {

namespace {

// Help in the order a manual page has it: usage, what the command does, its arguments and options,
// its commands, its exit statuses.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() {
    label("Positionals", "Arguments");
    label("SUBCOMMAND", "COMMAND");
    column_width(30);
  }

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
    std::ostringstream out;
    out << make_usage(app, name) << '\n';
    const std::string description = app->get_description();
    if (!description.empty()) out << description << '\n';
    out << make_positionals(app) << make_groups(app, mode) << make_subcommands(app, mode);
    const std::string footer = make_footer(app);
    if (!footer.empty()) out << '\n' << footer;
    return out.str();
  }

  // "-h, --help" and "    --version", as manual pages write an option's names.
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string names = CLI::Formatter::make_option_name(option, positional);
    for (std::size_t at = 0; (at = names.find(',', at)) != std::string::npos; at += 2)
      names.insert(at + 1, " ");
    if (!positional && option->get_snames().empty()) names.insert(0, "    ");
    return names;
  }

  // An option's value and what it needs, without the options it excludes: CLI11 would list both
  // sides of every exclusion, in no fixed order. The descriptions and the manual pages say them.
  std::string make_option_opts(const CLI::Option* option) const override {
    const std::string opts = CLI::Formatter::make_option_opts(option);
    return opts.substr(0, opts.find(" " + get_label("Excludes") + ":"));
  }

  // A command in its program's list: the first paragraph of its description only.
  std::string make_subcommand(const CLI::App* sub) const override {
    const std::string description = sub->get_description();
    std::ostringstream out;
    CLI::detail::format_help(out, sub->get_display_name(true),
                             description.substr(0, description.find("\n\n")), column_width_);
    return out.str();
  }

  std::string make_usage(const CLI::App* app, std::string name) const override {
    // The full name of a subcommand: "mes-host run", not "run".
    std::string full = app->get_name();
    for (const CLI::App* parent = app->get_parent(); parent; parent = parent->get_parent())
      full = parent->get_name() + " " + full;
    return CLI::Formatter::make_usage(app, name.empty() ? full : name);
  }
};

std::string statusList(const std::vector<ExitStatus>& statuses) {
  if (statuses.empty()) return {};
  std::ostringstream out;
  out << "Exit status:";
  for (const ExitStatus& status : statuses) out << "\n  " << status.code << "  " << status.meaning;
  return out.str();
}

// The subcommand the parse got into, or the program.
const CLI::App* deepestCommand(const CLI::App& program) {
  const CLI::App* app = &program;
  for (;;) {
    const std::vector<const CLI::App*> parsed =
        app->get_subcommands([](const CLI::App* sub) { return sub->parsed(); });
    if (parsed.empty()) return app;
    app = parsed.front();
  }
}

std::string commandName(const CLI::App* app) {
  std::string name = app->get_name();
  for (const CLI::App* parent = app->get_parent(); parent; parent = parent->get_parent())
    name = parent->get_name() + " " + name;
  return name;
}

}  // namespace

CLI::Validator wholeNumberFrom(long minimum) {
  return CLI::Validator(
      [minimum](std::string& text) -> std::string {
        std::size_t used = 0;
        long value = 0;
        try {
          value = std::stol(text, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        if (used == 0 || used != text.size() || value < minimum)
          return "needs a whole number of at least " + std::to_string(minimum) + ", not '" + text + "'";
        return {};
      },
      "");
}

CLI::Validator dateAndTime() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return lowerTimeBound(text) ? "" : "a date YYYY-MM-DD [HH:MM[:SS]] is needed, not " + text;
      },
      "", "date");
}

CLI::Validator notBlank() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return com::text::trimmedView(text, com::text::WhiteSpace).empty()
                   ? "needs a value that is not empty or blank, not '" + com::text::terminalSafe(text) + "'"
                   : "";
      },
      "");
}

CLI::Validator endpointWithPort() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (!com::text::startsWithIgnoringCase(text, "tcp://")) return {};
        const std::size_t colon = text.rfind(':');
        const std::optional<long long> port =
            colon > 5 ? com::text::parseWhole(std::string_view(text).substr(colon + 1)) : std::nullopt;
        if (port && *port >= 1 && *port <= 65535) return {};
        return "a tcp endpoint needs a port from 1 to 65535 (tcp://HOST:PORT), not " +
               com::text::terminalSafe(text);
      },
      "");
}

CommandLine::CommandLine(std::string name, std::string description, std::string version)
    : m_name(std::move(name)),
      m_version(m_name + " " + version + "\nCopyright (C) " MES_COPYRIGHT),
      m_program(std::move(description), m_name) {
  m_program.formatter(std::make_shared<HelpFormatter>());
  m_program.set_help_flag("-h,--help", "show this help and exit");
  m_program.set_version_flag("--version", m_version, "show the version and exit");
}

void CommandLine::setExitStatuses(std::vector<ExitStatus> statuses) {
  m_program.footer(statusList(statuses));
}

CLI::App& CommandLine::addCommand(const std::string& name, const std::string& description,
                                  std::vector<ExitStatus> statuses, Body body) {
  if (m_commands.empty()) m_program.require_subcommand(1);
  CLI::App* command = m_program.add_subcommand(name, description);
  command->group("Commands");
  command->set_version_flag("--version", m_version, "show the version and exit");
  command->footer(statusList(statuses));
  m_commands.emplace_back(command, std::move(body));
  return *command;
}

int CommandLine::run(int argc, char** argv, const Body& main) {
  try {
    m_program.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end the parse with a "success" that prints on stdout.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return m_program.exit(error);
    const CLI::App* command = deepestCommand(m_program);
    const std::string where = commandName(command);
    std::string problem = error.what();
    if (command == &m_program && !m_commands.empty() && argc < 2) {
      problem = "no command given";
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error) ||
               (command == &m_program && !m_commands.empty())) {
      // CLI11's words for arguments nothing took (a word that is no command among them), in the
      // order they were given (CLI11 lists them last first).
      const std::vector<std::string> extras = command->remaining();
      std::string listed;
      for (const std::string& extra : extras) listed += (listed.empty() ? "" : " ") + extra;
      if (!extras.empty())
        problem = std::string(extras.size() == 1 ? "The following argument was not expected: "
                                                 : "The following arguments were not expected: ") +
                  listed;
    }
    std::cerr << where << ": " << com::text::terminalSafe(problem) << "\n"
              << "Try '" << where << " --help' for more information." << std::endl;
    return ExitUsage;
  }
  const CLI::App* chosen = &m_program;
  const Body* body = &main;
  for (const auto& [command, commandBody] : m_commands) {
    if (!command->parsed()) continue;
    chosen = command;
    body = &commandBody;
  }
  if (!*body) return 0;
  // A failure no command caught itself still ends in a message and the status of a failed command,
  // never in an abort.
  try {
    return (*body)();
  } catch (const com::Failure& failure) {
    std::cerr << commandName(chosen) << ": failed: " << failure.number() << " "
              << com::text::terminalSafe(failure.description()) << std::endl;
  } catch (const std::exception& error) {
    std::cerr << commandName(chosen) << ": failed: " << com::text::terminalSafe(error.what()) << std::endl;
  }
  return ExitFailed;
}

}  // namespace meshost::app
