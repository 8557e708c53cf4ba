// The platform's own optional modules: files that lie beside the platform library and carry what
// only some runs need (the message bus over ZeroMQ, the server engine over its client library), so
// that a program that does not use them never loads those libraries and what they need at start.
#pragma once

#include <string>

namespace com {

// The export symbol of the module fileName that lies beside the library this code is in, the
// module loaded on the first call (RTLD_NOW | RTLD_LOCAL) and kept for the life of the process.
// Null, with problem saying why, when the module cannot be loaded or lacks the export.
void* platformModuleExport(const std::string& fileName, const char* symbol, std::string& problem);

}  // namespace com
