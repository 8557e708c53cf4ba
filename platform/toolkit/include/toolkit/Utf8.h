// Qt's strings as the UTF-8 std::string the rest of the system speaks.
#pragma once

#include <string>

class QString;

namespace toolkit {

// The text as UTF-8, written straight into the string: ASCII text byte for byte, other text through
// Qt's encoder (a lone surrogate becomes U+FFFD). Lists of a hundred thousand entries are read
// entry by entry through this, so it avoids QString::toStdString's intermediate byte array.
std::string utf8(const QString& text);

}  // namespace toolkit
