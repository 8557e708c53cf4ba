// What a host process sets up around Qt before its application object exists, so that what Qt
// says about its platform stays out of the operator's terminal:
//
//   meshost::PrivateRuntimeFolder runtime;   // before QApplication
//   meshost::routeQtMessages(nullptr);        // until the host log is open: warnings on stderr
//   QApplication app(argc, argv);
//   meshost::routeQtMessages([&](const std::string& text) { log->WriteLog(2, "host: qt: " + text); });
//
// Qt keeps per-user run-time files in XDG_RUNTIME_DIR and warns on every start when it is not set,
// as under su or runuser. PrivateRuntimeFolder then makes a folder of its own (mode 0700, under
// TMPDIR or /tmp), sets XDG_RUNTIME_DIR to it for the process and removes it when it ends.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace meshost {

class PrivateRuntimeFolder {
 public:
  PrivateRuntimeFolder();
  ~PrivateRuntimeFolder();
  PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
  PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

  // The folder made, empty when XDG_RUNTIME_DIR was set already (or none could be made).
  const std::filesystem::path& path() const noexcept { return m_path; }

 private:
  std::filesystem::path m_path;
};

// Qt's debug, info and warning messages go to sink (one line each, "CATEGORY: TEXT" for a category
// other than the default one); with no sink, warnings go to stderr and the rest nowhere. Critical
// and fatal messages go to stderr always, and to the sink as well. Messages may come from any
// thread; the sink is called with a lock held.
void routeQtMessages(std::function<void(const std::string& text)> sink);

}  // namespace meshost
