// RuleInstance and the interface language: applying a language and the language button's click.
#include "module/ModuleReferences.h"
#include "rule/RuleInstance.h"

using diagnostics::SkipFailure;

namespace {

constexpr const char* CaptionsChinese = "INI\\Charset_BIG5.ini";
constexpr const char* CaptionsEnglish = "INI\\Charset_EN.ini";

}  // namespace

// No trace lines: every failing statement is skipped and the next one runs, with no report.
void RuleInstance::ApplyLanguage(std::int16_t language) {
  // (10) Failure handling skips failing statements.
  // (20) By the language number; any other number loads nothing and the translator keeps what it had.
  if (language == 0) {
    SkipFailure([&] {  // (30)
      std::string path = msHomePath + CaptionsChinese;
      gTranslator->LoadCharset(path);
    });
  } else if (language == 1) {
    SkipFailure([&] {  // (50)
      std::string path = msHomePath + CaptionsEnglish;
      gTranslator->LoadCharset(path);
    });
  }
  SkipFailure([&] {  // (70) the dialog, taking back the reference the translator leaves
    com::Ref<com::IUnknown> form = moMainForm;
    gTranslator->TranslateForm(form);
    moMainForm = com::cast<frmMain>(form);
  });
  SkipFailure([&] {                                            // (80)
    if (moPanelForm) gTranslator->TranslateForm(moPanelForm);  // (90)
  });
}

// No trace lines and no failure handling of its own: a failure here ends at the button's event
// connection, which reports it; the host goes on.
void RuleInstance::moLanguageButton_Click(toolkit::CommandButton& LanguageButton) {
  std::string value;
  if (LanguageButton.Caption() != "English") {
    LanguageButton.SetCaption("English");
    ApplyLanguage(0);
    value = "0";
  } else {
    LanguageButton.SetCaption("中文");
    ApplyLanguage(1);
    value = "1";
  }
  gIniFile->WriteValue("Language", "Language", value);
}
