// Running an SQL script (the schema, the demo data) one statement at a time through MesDatabase.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/MesDatabase.h"

namespace meshost {

// The statements of a script, without their final ";". A ";" ends a statement unless it is inside
// a quoted text or identifier, a dollar-quoted body ($$ ... $$, $tag$ ... $tag$), a comment, or the
// BEGIN ... END body of a CREATE TRIGGER. Comments
// ("-- ..." to the line end, "/* ... */") are kept inside statements; statements that hold nothing
// else are left out.
std::vector<std::string> splitSqlScript(std::string_view script);

// The statement from its first word on: without the blanks and comments before it ("" when it
// holds nothing else).
std::string_view withoutLeadingComments(std::string_view statement);

// Executes every statement of the script in order; the first failure stops it and raises a
// Failure with the database's number, naming the statement's position and first line.
void runSqlScript(host::MesDatabase& database, std::string_view script);

// The same on an SQLite file through a connection of its own, creating the file when it is not
// there yet (the MES library opens existing site databases only): what `mes-host init` uses.
// Needs a QCoreApplication. A file that cannot be opened raises a Failure naming it.
void runSqlScriptOnFile(const std::filesystem::path& sqliteFile, std::string_view script);

}  // namespace meshost
