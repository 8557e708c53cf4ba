#include "diagnostics/ExceptionAlarm.h"

#include "cancelscrap/ExceptionAlarm.h"

#include "module/ModuleReferences.h"

namespace diagnostics {

void SendExceptionAlarm(const std::string& title, const std::string& module, const std::string& procedure,
                        const std::string& statementNumber,
                        const std::string& numberAndDescription) noexcept {
  // (10) Any failure in statements 20 to 50 goes to statement 60.
  com::Ref<host::FwMessageBus> bus;
  try {
    // (20)
    bus = gFWObjects->MessageBus();
    // (30) No message bus: nothing to send.
    if (bus) {
      // (40) The client id, then the server time.
      cancelscrap::ExceptionAlarm alarm{module, procedure, statementNumber,     title,
                                        {},     {},        numberAndDescription};
      alarm.clientId = gFWObjects->Client()->ClientId();
      std::string serverTime;
      alarm.serverTime = gMesDb->GetServerTime(serverTime);
      const std::string message = cancelscrap::alarmMessage(alarm);
      // (50)
      bus->SendNoReply(cancelscrap::AlarmSubject, message);
    }
  } catch (...) {
    // The alarm is best effort: its own failures are not reported anywhere.
  }
  // (60)
  bus = nullptr;
}

}  // namespace diagnostics
