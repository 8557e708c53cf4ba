// mes-host register MODULE and mes-host unregister MODULE: enter a rule module's classes in the
// registry (MES_REGISTRY), or remove them.
#include <filesystem>
#include <iostream>
#include <memory>

#include "CommandSupport.h"
#include "Commands.h"
#include "com/Loader.h"

namespace meshost::app {

namespace {

int registerOrUnregister(const std::filesystem::path& given, bool unregister) {
  if (!registryFound()) return ExitUsage;
  // The loader takes absolute paths only: a file named on the command line is the one in the
  // working folder.
  const std::filesystem::path module = std::filesystem::absolute(given);
  if (unregister)
    com::unregisterModule(module);
  else
    com::registerModule(module);
  std::cout << (unregister ? "unregistered " : "registered ") << module.string() << std::endl;
  return ExitOk;
}

}  // namespace

void addRegisterCommands(CommandLine& commandLine) {
  for (const bool unregister : {false, true}) {
    auto module = std::make_shared<std::string>();
    CLI::App& command = commandLine.addCommand(
        unregister ? "unregister" : "register",
        unregister ? "Removes a rule module's classes from the registry (MES_REGISTRY)."
                   : "Enters a rule module's classes in the registry (MES_REGISTRY).",
        {ExitOk, ExitFailed, ExitUsage}, [=] {
          return guarded((unregister ? "unregister " : "register ") + *module,
                         [&] { return registerOrUnregister(*module, unregister); });
        });
    command.add_option("MODULE", *module, "the rule module (.so)")->required()->type_name("");
  }
}

}  // namespace meshost::app
