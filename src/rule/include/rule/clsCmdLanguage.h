// clsCmdLanguage: the wrapper of the dialog's language button. It receives the button's click
// and raises Click with the button, so that RuleInstance, which holds the wrapper, can switch the
// interface language.
#pragma once

#include <QMetaObject>
#include <QPointer>

#include "com/ComObject.h"
#include "com/Events.h"
#include "toolkit/Controls.h"

// Events of the wrapper.
struct clsCmdLanguageEvents {
  virtual void Click(toolkit::CommandButton& LanguageButton) = 0;

 protected:
  ~clsCmdLanguageEvents() = default;
};

struct _clsCmdLanguage : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{7E2B5C11-4F0A-4C3E-9A57-1D2E8B6F4A90}");
};

class clsCmdLanguage final : public com::ComObject<_clsCmdLanguage>,
                             public com::Connectable<clsCmdLanguageEvents> {
 public:
  clsCmdLanguage() = default;
  ~clsCmdLanguage() override;  // clears cmdLanguage

  // The button whose clicks the wrapper passes on; nullptr clears it.
  toolkit::CommandButton* cmdLanguage() const noexcept { return m_button.data(); }
  void SetcmdLanguage(toolkit::CommandButton* button);

  std::uint32_t Advise(clsCmdLanguageEvents* sink) override { return m_sinks.add(sink); }
  void Unadvise(std::uint32_t cookie) override { m_sinks.remove(cookie); }

 private:
  void cmdLanguage_Click();

  QPointer<toolkit::CommandButton> m_button;
  QMetaObject::Connection m_connection;
  com::EventSinks<clsCmdLanguageEvents> m_sinks;
};
