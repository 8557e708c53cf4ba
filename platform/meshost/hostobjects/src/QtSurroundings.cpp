#include "hostobjects/QtSurroundings.h"

#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace meshost {

namespace {

std::mutex g_sinkMutex;
std::function<void(const std::string&)> g_sink;

void handleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  std::string text = message.toStdString();
  if (context.category && std::string_view(context.category) != "default")
    text = std::string(context.category) + ": " + text;
  const bool serious = type == QtCriticalMsg || type == QtFatalMsg;
  {
    const std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (g_sink) {
      try {
        g_sink(text);
      } catch (...) {
      }
    }
    if (serious || (!g_sink && type == QtWarningMsg)) std::cerr << text << std::endl;
  }
  if (type == QtFatalMsg) std::abort();
}

}  // namespace

PrivateRuntimeFolder::PrivateRuntimeFolder() {
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  if (set && *set) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mes-host-runtime-XXXXXX";
  // mkdtemp makes the folder with mode 0700, under a name nobody could have taken before.
  if (!::mkdtemp(pattern.data())) return;
  m_path = pattern;
  ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
  if (m_path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
  ::unsetenv("XDG_RUNTIME_DIR");
}

void routeQtMessages(std::function<void(const std::string&)> sink) {
  {
    const std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = std::move(sink);
  }
  qInstallMessageHandler(handleQtMessage);
}

}  // namespace meshost
