// Connecting control events to handlers. A handler that fails must not unwind into Qt's event
// loop: onEvent catches every exception, reports it (stderr and the installed reporter) and the
// application goes on.
#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <string>

namespace toolkit {

using FailureReporter = std::function<void(const std::string& what)>;
void setFailureReporter(FailureReporter reporter);
void reportUnhandled(std::exception_ptr failure) noexcept;

template <class Sender, class Signal, class Handler>
QMetaObject::Connection onEvent(Sender* sender, Signal signal, Handler handler) {
  return QObject::connect(sender, signal, sender, [handler = std::move(handler)](auto&&... args) {
    try {
      handler(std::forward<decltype(args)>(args)...);
    } catch (...) {
      reportUnhandled(std::current_exception());
    }
  });
}

}  // namespace toolkit
