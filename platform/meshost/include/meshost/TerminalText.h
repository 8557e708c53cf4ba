// TerminalText: texts from the database or a message bus made safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace meshost {

// Control characters (C0, DEL and the C1 range) shown escaped (\n, \r, \t, \xHH, \u0080-\u009F), so
// that a stored or received text cannot move the cursor, recolour or retitle the terminal, or fake
// lines of what is printed. Everything else, Chinese text included, is kept as it is.
std::string terminalSafe(std::string_view s);

}  // namespace meshost
