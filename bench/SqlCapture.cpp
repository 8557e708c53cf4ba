// Notes every statement a process runs on SQLite, its bound values written in. Loaded with
// LD_PRELOAD, it appends the expanded text of each statement, each time it starts, to the file
// named by SQL_CAPTURE_FILE, every statement ended by a NUL byte (texts may hold line breaks).
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

using StepFunction = int (*)(sqlite3_stmt*);

StepFunction realStep() {
  static const auto step = reinterpret_cast<StepFunction>(dlsym(RTLD_NEXT, "sqlite3_step"));
  return step;
}

std::FILE* captureFile() {
  static std::FILE* const file = [] {
    const char* path = std::getenv("SQL_CAPTURE_FILE");
    return path && *path ? std::fopen(path, "ab") : nullptr;
  }();
  return file;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int sqlite3_step(sqlite3_stmt* statement) {
  // A statement that is not busy is starting: later steps of the same run only fetch rows.
  if (std::FILE* out = captureFile(); out && !sqlite3_stmt_busy(statement)) {
    if (char* text = sqlite3_expanded_sql(statement)) {
      std::fputs(text, out);
      std::fputc('\0', out);
      std::fflush(out);
      sqlite3_free(text);
    }
  }
  return realStep()(statement);
}
