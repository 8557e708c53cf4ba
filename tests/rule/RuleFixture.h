// A workstation in the test process: the demo site database, a host with its log (no message
// bus), the environment's home folder with the caption files, and a message box watcher.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SiteDatabaseFile.h"
#include "meshost/Host.h"

namespace rule_test {

// Every message box shown while it lives: its caption, text, icon and buttons.
class MessageBoxWatcher : public QObject {
 public:
  struct Seen {
    std::string caption;
    std::string text;
    QMessageBox::Icon icon;
    int buttons;
  };
  MessageBoxWatcher() { qApp->installEventFilter(this); }
  ~MessageBoxWatcher() override { qApp->removeEventFilter(this); }
  std::vector<Seen> seen;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* box = qobject_cast<QMessageBox*>(watched))
        seen.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
                        static_cast<int>(box->buttons().size())});
    }
    return false;
  }
};

class Workstation {
 public:
  Workstation() : m_site(testing_support::SiteDatabaseFile::Content::WithDemo) {
    m_site.use();
    namespace fs = std::filesystem;
    const fs::path dir = m_dir.path().toStdString();
    const fs::path captions = dir / "home" / "TEST" / "INI";
    fs::create_directories(captions);
    for (const auto& entry : fs::directory_iterator(fs::path(RULE_TEST_DATA_DIR) / "INI"))
      fs::copy_file(entry.path(), captions / entry.path().filename());
    std::ofstream ini(dir / "host.ini");
    ini << "[Host]\nRootPath=" << (dir / "home").string()
        << "/\nEnvironment=TEST\nClientId=WS01.1234\nLogFile=" << (dir / "mes-host.log").string()
        << "\n[LotBasic]\nTable=LOTBROWSER\nColumns=LOTID,STATUS\nItemColumn=LOTID\n"
        << "[Language]\nLanguage=0\n";
    ini.close();
    host.emplace(meshost::HostOptions{.iniPath = dir / "host.ini", .user = "op01", .database = {}});
  }

  std::filesystem::path dir() const { return m_dir.path().toStdString(); }
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::ifstream in(dir() / "mes-host.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(24));
    return lines;
  }

 private:
  QTemporaryDir m_dir;
  testing_support::SiteDatabaseFile m_site;

 public:
  std::optional<meshost::Host> host;
};

inline std::size_t count(const std::vector<std::string>& lines, const std::string& needle) {
  std::size_t n = 0;
  for (const auto& l : lines) n += l.find(needle) != std::string::npos;
  return n;
}

}  // namespace rule_test
