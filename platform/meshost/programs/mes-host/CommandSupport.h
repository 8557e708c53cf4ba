// What the commands of mes-host share: the site database with its message, a failure's message,
// the guard around a command's body, and a look at the environment. Every message starts "mes-host: " on
// stderr.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "com/Failure.h"
#include "com/Ref.h"
#include "host/MesDatabase.h"
#include "meslib/DatabaseSetting.h"

namespace meshost::app {

// The site database named by MES_DATABASE, connected; nothing after a message on stderr.
com::Ref<host::MesDatabase> connectDatabase();

// The setting MES_DATABASE holds, taken apart; nothing after a message on stderr when it is not set
// or not a setting.
std::optional<meslib::DatabaseSetting> databaseSetting();

// "mes-host: WHAT: NUMBER DESCRIPTION" on stderr.
void printFailure(const std::string& what, const com::Failure& failure);

// Runs a command's body; a failure nothing in it expected (out of memory, a file system error)
// ends the command with "mes-host: WHAT: ..." and ExitFailed instead of ending the process with a
// signal.
int guarded(const std::string& what, const std::function<int()>& body);

// Whether the environment variable is not set, or set to nothing.
bool unset(const char* name);

// Whether the registry can be found (MES_REGISTRY absolute, or an absolute home folder); a set-up
// error on stderr when not.
bool registryFound();

}  // namespace meshost::app
