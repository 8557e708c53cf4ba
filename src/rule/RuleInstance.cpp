// RuleInstance: creation, the host's property writes, PreExecute, Execute, Result and release.
#include "rule/RuleInstance.h"

#include "diagnostics/AppInfo.h"
#include "meslib/MesLibrary.h"
#include "module/ModuleReferences.h"
#include "rule/ComponentModule.h"
#include "rule/LanguageNumber.h"
#include "rule/StatusBarSetup.h"
#include "toolkit/MsgBox.h"

using diagnostics::SkipFailure;
using diagnostics::TracedProcedure;

// No trace lines, no failure handling. RootPath is read before Environment.
std::string GetHomePath() {
  std::string home = gIniFile->RootPath();
  home += gIniFile->Environment();
  return home + "\\";
}

// Creation (no trace, no failure handling).
RuleInstance::RuleInstance() : m_moduleToken(ComponentModule()) {
  // 1. The shared references, in this order.
  gRecordset = nullptr;
  gFWObjects = nullptr;
  gLogFile = nullptr;
  gIniFile = nullptr;
  gMesDb = nullptr;
  gTranslator = nullptr;
  // 2.
  moLanguageButton = nullptr;
  moPanelForm = nullptr;
  // 3.
  gRuleResult = "CANCEL";
}

// Release (no trace). Every step runs even if an earlier one failed; a failing step is skipped
// without any report.
RuleInstance::~RuleInstance() {
  // (10) Failure handling skips failing statements.
  SkipFailure([&] { gRecordset = nullptr; });        // (20)
  SkipFailure([&] { gMesDb = nullptr; });            // (30)
  SkipFailure([&] { moPanelForm = nullptr; });       // (40)
  SkipFailure([&] { moBasicInfo = nullptr; });       // (50)
  SkipFailure([&] { gFWObjects = nullptr; });        // (60)
  SkipFailure([&] { gLogFile = nullptr; });          // (70)
  SkipFailure([&] { gIniFile = nullptr; });          // (80)
  SkipFailure([&] { gTranslator = nullptr; });       // (90)
  SkipFailure([&] { moLanguageButton = nullptr; });  // (100)
  // (110)
  if (moMainForm) {
    SkipFailure([&] { moMainForm->Unload(); });  // (120)
    SkipFailure([&] { moMainForm = nullptr; });  // (130)
  }
}

// The host's property writes store the reference as the expected interface; an object without it
// is a type mismatch and the reference keeps what it had. No object clears it.
com::HResult RuleInstance::SetFWObjects(com::IUnknown* fwObjects) noexcept {
  return com::guardCall([&] { gFWObjects = com::cast<host::FwObjects>(fwObjects); });
}

com::HResult RuleInstance::SetLogFile(com::IUnknown* logFile) noexcept {
  return com::guardCall([&] { gLogFile = com::cast<host::LogWriter>(logFile); });
}

com::HResult RuleInstance::SetIniFile(com::IUnknown* iniFile) noexcept {
  return com::guardCall([&] { gIniFile = com::cast<host::IniReader>(iniFile); });
}

com::HResult RuleInstance::Result(std::string* result) noexcept {
  if (!result) return com::E_POINTER;
  return com::guardCall([&] { *result = gRuleResult; });
}

com::HResult RuleInstance::PreExecute(bool* result) noexcept {
  if (!result) return com::E_POINTER;
  *result = false;
  return com::guardCall([&] { *result = PreExecuteProcedure(); });
}

com::HResult RuleInstance::Execute() noexcept {
  return com::guardCall([&] { ExecuteProcedure(); });
}

bool RuleInstance::PreExecuteProcedure() {
  bool result = false;                                 // 1.
  TracedProcedure proc("RuleInstance", "PreExecute");  // (10), (20)
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    gMesDb = meslib::createMesDatabase();
    proc.at(50);
    moMainForm = com::make<frmMain>();  // created, not loaded
    proc.at(60);
    gMesDb->SetLogFileName(gLogFile->LogFileName());
    proc.at(70);
    std::string message;
    if (!gMesDb->Connect(message, true)) {
      // A refused connection is not a failure: the operator sees the database object's own text.
      proc.at(80);
      toolkit::msgBox(message, toolkit::MsgBox::OkOnly, std::string(App::Title));
    } else {
      proc.at(110);
      moMainForm->Load();
      proc.at(120);
      result = moMainForm->Init();
    }
  } catch (...) {
    proc.Fail();
  }
  proc.at(130);
  proc.LogEnd();
  return result;
}

void RuleInstance::ExecuteProcedure() {
  TracedProcedure proc("RuleInstance", "Execute");  // (10), (20)
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    gTranslator = meslib::createCaptionTranslator();
    proc.at(50);
    moLanguageButton = com::make<clsCmdLanguage>();  // its Click now reaches moLanguageButton_Click
    proc.at(60);
    moLanguageButton->SetcmdLanguage(moMainForm->cmdLanguage.get());
    proc.at(70);
    msHomePath = GetHomePath();
    proc.at(80);
    SetupStatusBar(*moMainForm->stbMain);
    proc.at(90);
    moBasicInfo = meslib::createBasicInfo();  // its events now reach the moBasicInfo_ handlers
    proc.at(100);
    moMainForm->moBasicInfo = moBasicInfo.ref();  // the dialog receives the panel's events as well
    proc.at(110);
    if (moBasicInfo) SetupLotPanel(proc);  // statements 120 to 170
    proc.at(190);
    moMainForm->SetCaption(std::string(App::Title));
    proc.at(200);
    const std::int16_t language = rule::LanguageNumber(gIniFile->ReadValue("Language", "Language"));
    proc.at(210);
    ApplyLanguage(language);
    proc.at(220);
    if (language == 0) {
      proc.at(230);
      moMainForm->cmdLanguage->SetCaption("English");
    } else {
      proc.at(250);
      moMainForm->cmdLanguage->SetCaption("中文");
    }
    proc.at(270);
    moMainForm->ShowModal();  // returns when the dialog hides itself
    proc.at(280);
    moPanelForm = nullptr;
    proc.at(290);
    moMainForm->moBasicInfo = nullptr;
    proc.at(300);
    moBasicInfo = nullptr;
    proc.at(310);
    moMainForm->Unload();
    proc.at(320);
    moMainForm = nullptr;
  } catch (...) {
    proc.Fail();
  }
  proc.at(330);
  proc.LogEnd();
}
