/*
 * Passes the clicks of one button at a time to the registered sinks.
 */
#include "rule/clsCmdLanguage.h"

#include "toolkit/Events.h"

clsCmdLanguage::~clsCmdLanguage() {
  SetcmdLanguage(nullptr);
}

void clsCmdLanguage::SetcmdLanguage(toolkit::CommandButton* button) {
  // Disconnecting first stops a replaced button from still raising Click, and the same button from
  // raising it twice.
  QObject::disconnect(m_connection);
  m_button = button;
  if (button)
    m_connection =
        toolkit::onEvent(button, &toolkit::CommandButton::clicked, [this] { cmdLanguage_Click(); });
}

void clsCmdLanguage::cmdLanguage_Click() {
  if (!m_button) return;
  toolkit::CommandButton& button = *m_button;
  m_sinks.raise([&](clsCmdLanguageEvents& sink) { sink.Click(button); });
}
