// Checks of the statement parts that the program writes into SQL text (table names, field lists,
// assigned columns, order clauses), and recognition of the one Oracle sequence form the rule writes.
// Values never pass through here: they are always bound.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace meslib::sql {

// A plain identifier: a letter or "_", then letters, digits or "_".
bool isIdentifier(std::string_view text);
// "*" or identifiers separated by commas (blanks around them allowed).
bool isFieldList(std::string_view text);
// Empty, or "Order By col [Asc|Desc][, col [Asc|Desc]]..." in any letter case.
bool isOrderClause(std::string_view text);

// The sequence name of "Select NAME.NextVal from dual" (any case and spacing), or nothing.
std::optional<std::string> nextValueSequence(std::string_view query);

// The condition without a leading "Where", blanks trimmed; empty when there is none.
std::string conditionBody(std::string_view condition);

// The text cut to a readable length for a message naming what was refused.
std::string quoted(std::string_view text);

}  // namespace meslib::sql
