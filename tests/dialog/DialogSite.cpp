#include "DialogSite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMetaObject>

#include <fstream>
#include <stdexcept>

#include "meshost/HostObjects.h"
#include "meshost/LogFile.h"
#include "meslib/MesLibrary.h"
#include "rule/ModuleReferences.h"
#include "toolkit/MsgBox.h"

namespace dialog_test {

MessageBoxWatcher::MessageBoxWatcher() {
  qApp->installEventFilter(this);
}

MessageBoxWatcher::~MessageBoxWatcher() {
  qApp->removeEventFilter(this);
}

bool MessageBoxWatcher::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QMessageBox*>(watched);
  if (box && event->type() == QEvent::Show) {
    m_shown.push_back({box->windowTitle().toStdString(),
                       box->property(toolkit::MessageTextProperty).toString().toStdString(), box->icon(),
                       box->standardButtons()});
    // Answered from the box's own event loop, once it runs.
    QMetaObject::invokeMethod(
        box,
        [box] {
          QAbstractButton* ok = box->button(QMessageBox::Ok);
          if (!ok && !box->buttons().isEmpty()) ok = box->buttons().front();
          if (ok) ok->click();
        },
        Qt::QueuedConnection);
  }
  return false;
}

void DialogSite::SetUp() {
  site.use();
  logPath = site.folder() + "/host.log";
  const std::string iniPath = site.folder() + "/host.ini";
  {
    std::ofstream ini(iniPath, std::ios::trunc);
    ini << "[Host]\nClientId=WS01.1234\nLogFile=" << logPath << "\nEnvironment=TEST\n";
  }
  host = std::make_unique<meshost::Host>(
      meshost::HostOptions{.iniPath = iniPath, .user = "op01", .database = {}});

  // As PreExecute leaves them, before it loads the dialog.
  gFWObjects = host->objects();
  gLogFile = host->log();
  gMesDb = meslib::createMesDatabase();
  gMesDb->SetLogFileName(logPath);
  std::string message;
  if (!gMesDb->Connect(message, false)) throw std::runtime_error("cannot connect: " + message);

  dialog = com::make<frmMain>();
  dialog->Load();
}

void DialogSite::TearDown() {
  dialog->Unload();
  dialog = nullptr;
  gRecordset = nullptr;
  gFWObjects = nullptr;
  gLogFile = nullptr;
  gMesDb = nullptr;
  host.reset();
}

std::vector<std::string> DialogSite::logLines() const {
  std::vector<std::string> lines;
  std::ifstream in(logPath);
  std::string line;
  while (std::getline(in, line)) {
    // "DATE TIME [L] TEXT": the level is the first bracket.
    const std::size_t at = line.find(" [");
    if (at != std::string::npos) lines.push_back(line.substr(at + 1));
  }
  return lines;
}

}  // namespace dialog_test
