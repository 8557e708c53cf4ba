// A rule plug-in for the host's tests. Its window frmFixture holds a text box (txtInput), a combo
// (cboChoice: Alpha, Beta, 中文), a list (lvwItems: one, two, three), and three buttons:
//   cmdSend     publishes "lot=LOT;text=TEXT" under FixtureEvent (when the host has a bus) and
//               writes two log lines
//   cmdMessage  shows a message box "Hello" CR LF "你好" captioned "Fixture"
//   cmdHide     sets the result "DONE|TEXT|CHOICE|ROW|LOT" and hides the window
// The host INI steers it: [Fixture] Fail=PreExecute or Execute makes that call fail with 1234;
// [Fixture] Accept=0 makes PreExecute return false.
#include <string>

#include "FixtureRule.h"
#include "com/ClassFactory.h"
#include "com/ModuleExports.h"
#include "com/Registry.h"
#include "host/FwObjects.h"
#include "host/IRule.h"
#include "host/IniReader.h"
#include "host/LogWriter.h"
#include "toolkit/Control.h"
#include "toolkit/Controls.h"
#include "toolkit/Events.h"
#include "toolkit/Form.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Twips.h"

namespace {

com::ModuleState g_module;

constexpr std::int32_t FixtureFailure = 1234;

struct RunState {
  com::Ref<host::FwObjects> objects;
  com::Ref<host::IniReader> ini;
  com::Ref<host::LogWriter> log;
  std::string result = "CANCEL";

  std::string lotId() const {
    com::Ref<host::FwLot> lot = objects ? objects->SelectedLot() : nullptr;
    return lot ? lot->LotId() : "(none)";
  }
};

class FixtureForm final : public toolkit::Form {
 public:
  explicit FixtureForm(RunState& run) : toolkit::Form("frmFixture"), m_run(run) {}

 protected:
  toolkit::FormStyle Style() const override {
    return {6000, 4000, false, toolkit::FormStyle::Placement::CenterScreen};
  }

  void CreateControls(QWidget& window) override {
    SetCaption("Fixture " + m_run.lotId());
    m_text = new toolkit::TextBox(&window, "txtInput");
    toolkit::place(*m_text, 120, 120, 3000, 360);
    m_choice = new toolkit::ComboBox(&window, "cboChoice");
    toolkit::place(*m_choice, 120, 600, 3000, 360);
    for (const char* entry : {"Alpha", "Beta", "中文"}) m_choice->AddItem(entry);
    m_list = new toolkit::ListView(&window, "lvwItems");
    toolkit::place(*m_list, 120, 1080, 3000, 1800);
    m_list->AddColumn("Item", 2800);
    for (const char* row : {"one", "two", "three"}) m_list->AddRow(row);

    auto* send = new toolkit::CommandButton(&window, "cmdSend");
    toolkit::place(*send, 3360, 120, 1200, 420);
    toolkit::onEvent(send, &QToolButton::clicked, [this] {
      if (auto bus = m_run.objects->MessageBus())
        bus->SendNoReply(meshost_fixture::Subject, "lot=" + m_run.lotId() + ";text=" + m_text->Text());
      m_run.log->WriteLog(1, "{Fixture.cmdSend_Click} sent " + m_text->Text());
      m_run.log->WriteLog(3, "    indented\r\nsecond part");
    });
    auto* message = new toolkit::CommandButton(&window, "cmdMessage");
    toolkit::place(*message, 3360, 600, 1200, 420);
    toolkit::onEvent(message, &QToolButton::clicked,
                     [] { toolkit::msgBox("Hello\r\n你好", toolkit::MsgBox::Information, "Fixture"); });
    auto* hide = new toolkit::CommandButton(&window, "cmdHide");
    toolkit::place(*hide, 3360, 1080, 1200, 420);
    toolkit::onEvent(hide, &QToolButton::clicked, [this] {
      const std::int32_t row = m_list->SelectedRow();
      m_run.result = "DONE|" + m_text->Text() + "|" + m_choice->Text() + "|" +
                     (row < 0 ? "" : m_list->RowText(row)) + "|" + m_run.lotId();
      Hide();
    });
  }

 private:
  RunState& m_run;
  toolkit::Control<toolkit::TextBox> m_text;
  toolkit::Control<toolkit::ComboBox> m_choice;
  toolkit::Control<toolkit::ListView> m_list;
};

class FixtureRule final : public com::ComObject<host::IRule> {
 public:
  com::HResult SetFWObjects(com::IUnknown* objects) noexcept override {
    return com::guardCall([&] { m_run.objects = com::cast<host::FwObjects>(objects); });
  }
  com::HResult SetIniFile(com::IUnknown* ini) noexcept override {
    return com::guardCall([&] { m_run.ini = com::cast<host::IniReader>(ini); });
  }
  com::HResult SetLogFile(com::IUnknown* log) noexcept override {
    return com::guardCall([&] { m_run.log = com::cast<host::LogWriter>(log); });
  }
  com::HResult PreExecute(bool* result) noexcept override {
    return com::guardCall([&] {
      *result = false;
      m_run.log->WriteLog(1, "{Fixture.PreExecute} lot " + m_run.lotId());
      failIfAsked("PreExecute");
      *result = m_run.ini->ReadValue("Fixture", "Accept") != "0";
    });
  }
  com::HResult Execute() noexcept override {
    return com::guardCall([&] {
      failIfAsked("Execute");
      auto form = com::make<FixtureForm>(m_run);
      form->ShowModal();
      form->Unload();
    });
  }
  com::HResult Result(std::string* result) noexcept override {
    return com::guardCall([&] { *result = m_run.result; });
  }

 private:
  void failIfAsked(const std::string& call) {
    if (m_run.ini->ReadValue("Fixture", "Fail") == call)
      com::raise(FixtureFailure, "fixture refused in " + call);
  }

  com::ModuleObjectToken m_token{g_module};
  RunState m_run;
};

}  // namespace

extern "C" {

com::HResult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid, void** out) {
  return com::getClassObject<FixtureRule>(g_module, meshost_fixture::Clsid, clsid, iid, out);
}

com::HResult DllCanUnloadNow() {
  return g_module.canUnloadNow() ? com::S_OK : com::S_FALSE;
}

com::HResult DllRegisterServer() {
  return com::guardCall([] {
    com::Registry().registerClass({meshost_fixture::ProgId, meshost_fixture::Clsid,
                                   com::modulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)),
                                   std::nullopt, ""});
  });
}

com::HResult DllUnregisterServer() {
  return com::guardCall([] { com::Registry().unregisterClass(meshost_fixture::Clsid); });
}

}  // extern "C"
