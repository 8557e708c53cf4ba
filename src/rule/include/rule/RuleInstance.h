// RuleInstance: the only class the host sees. The host's rule engine creates it, hands it its
// framework objects, INI reader and log writer through IRule, calls PreExecute and, when that
// returns true, Execute, then reads Result and releases it.
//
// The instance holds one reference to each object in its fields; the module-level references it
// fills are shared by every instance (ModuleReferences.h). It receives the lot panel's events while
// moBasicInfo holds the panel, and the language button's Click while moLanguageButton holds the
// wrapper.
#pragma once

#include <cstdint>
#include <string>

#include "com/ClassFactory.h"
#include "com/ComObject.h"
#include "com/Events.h"
#include "diagnostics/TracedProcedure.h"
#include "dialog/frmMain.h"
#include "host/BasicInfo.h"
#include "host/IRule.h"
#include "rule/RuleIdentity.h"
#include "rule/clsCmdLanguage.h"

class RuleInstance final : public com::ComObject<host::IRule, _RuleInstance>,
                           private host::BasicInfoEvents,
                           private clsCmdLanguageEvents {
 public:
  RuleInstance();            // creation: resets the shared references
  ~RuleInstance() override;  // release: clears them again, never fails

  // IRule, in its interface order. No failure leaves these: it comes back as a failed code.
  com::HResult SetFWObjects(com::IUnknown* fwObjects) noexcept override;
  com::HResult PreExecute(bool* result) noexcept override;
  com::HResult Execute() noexcept override;
  com::HResult Result(std::string* result) noexcept override;
  com::HResult SetLogFile(com::IUnknown* logFile) noexcept override;
  com::HResult SetIniFile(com::IUnknown* iniFile) noexcept override;

 private:
  friend struct RuleInstanceProbe;  // tests look at the instance's fields

  // The traced procedures "PreExecute" and "Execute" behind the IRule calls.
  bool PreExecuteProcedure();
  void ExecuteProcedure();
  void SetupLotPanel(diagnostics::TracedProcedure& proc);

  // The lot panel's events.
  void ItemChanged(const std::string& sItemName, std::int32_t BasicType, bool& Accept) override {
    moBasicInfo_ItemChanged(sItemName, BasicType, Accept);
  }
  void ParameterButtonClicked() override { moBasicInfo_ParameterButtonClicked(); }
  void PropertyButtonClicked() override { moBasicInfo_PropertyButtonClicked(); }
  void moBasicInfo_ItemChanged(const std::string& sItemName, std::int32_t BasicType, bool& Accept);
  void moBasicInfo_ParameterButtonClicked();
  void moBasicInfo_PropertyButtonClicked();

  // The interface language.
  void Click(toolkit::CommandButton& LanguageButton) override { moLanguageButton_Click(LanguageButton); }
  void moLanguageButton_Click(toolkit::CommandButton& LanguageButton);
  void ApplyLanguage(std::int16_t language);

  com::ModuleObjectToken m_moduleToken;
  com::Ref<frmMain> moMainForm;
  com::Ref<com::IUnknown> moPanelForm;
  std::string msHomePath;
  com::WithEvents<host::BasicInfo> moBasicInfo{static_cast<host::BasicInfoEvents&>(*this)};
  com::WithEvents<clsCmdLanguage> moLanguageButton{static_cast<clsCmdLanguageEvents&>(*this)};
};

// RootPath + Environment + "\" of the host's INI: the folder under which the caption files lie.
std::string GetHomePath();
