// UTF-8 text for the recordsets: Qt's strings encoded straight into std::string, and the check that
// tells well-formed UTF-8 bytes, which can be taken as they are, from bytes that need converting.
#pragma once

#include <cstddef>
#include <string>

class QString;

namespace meslib {

// The text as UTF-8, encoded straight into the string (no intermediate byte array).
std::string utf8(const QString& text);

// True when the bytes are UTF-8 as the standard defines it: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing above U+10FFFF.
bool isWellFormedUtf8(const char* bytes, std::size_t size);

}  // namespace meslib
