// Connecting control events to handlers. A handler that fails must not unwind into Qt's event
// loop: onEvent catches every exception, reports it (stderr and the installed reporter) and the
// application goes on. The handler takes the signal's arguments, or none at all.
#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>

namespace toolkit {

// Called with "NUMBER DESCRIPTION" of a com::Failure, or the what() of another exception.
using FailureReporter = std::function<void(const std::string& what)>;
void setFailureReporter(FailureReporter reporter);  // empty: stderr only
// Writes "unhandled failure: WHAT" to stderr and calls the installed reporter.
void reportUnhandled(std::exception_ptr failure) noexcept;

template <class Sender, class Signal, class Handler>
QMetaObject::Connection onEvent(Sender* sender, Signal signal, Handler handler) {
  return QObject::connect(sender, signal, sender, [handler = std::move(handler)](auto&&... args) mutable {
    try {
      if constexpr (std::is_invocable_v<decltype(handler)&, decltype(args)...>) {
        handler(std::forward<decltype(args)>(args)...);
      } else {
        handler();
      }
    } catch (...) {
      reportUnhandled(std::current_exception());
    }
  });
}

}  // namespace toolkit
