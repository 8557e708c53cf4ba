// Result codes of calls that cross a module boundary (the four exports, IRule). No C++ exception
// crosses such a call: the callee turns a failure into a code plus the thread's error info, and the
// caller turns it back into a Failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "com/Failure.h"

namespace com {

using HResult = std::int32_t;

inline constexpr HResult S_OK = 0;
inline constexpr HResult S_FALSE = 1;
inline constexpr HResult E_NOTIMPL = static_cast<HResult>(0x80004001u);
inline constexpr HResult E_NOINTERFACE = static_cast<HResult>(0x80004002u);
inline constexpr HResult E_POINTER = static_cast<HResult>(0x80004003u);
inline constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
inline constexpr HResult CLASS_E_NOAGGREGATION = static_cast<HResult>(0x80040110u);
inline constexpr HResult CLASS_E_CLASSNOTAVAILABLE = static_cast<HResult>(0x80040111u);
inline constexpr HResult SELFREG_E_CLASS = static_cast<HResult>(0x80040201u);
// A Failure raised by the callee: number and description are in the thread's error info.
inline constexpr HResult DISP_E_EXCEPTION = static_cast<HResult>(0x80020009u);

inline constexpr bool succeeded(HResult hr) noexcept {
  return hr >= 0;
}
inline constexpr bool failed(HResult hr) noexcept {
  return hr < 0;
}

// The failure behind the last failed boundary call on this thread.
struct ErrorInfo {
  std::int32_t number = 0;
  std::string description;
};
void setErrorInfo(ErrorInfo info) noexcept;
std::optional<ErrorInfo> takeErrorInfo() noexcept;  // clears it

// Runs body and returns its code; any exception becomes DISP_E_EXCEPTION with the error info set.
// Use at every boundary entry point so nothing escapes.
template <class Body>
HResult guardCall(Body&& body) noexcept;

// Turns a failed code back into a Failure: DISP_E_EXCEPTION with the error info as it was set, any
// other failed code as failure 440 "Automation error 0x8XXXXXXX". Takes the error info either way.
void checkCall(HResult hr);

// Converts the exception being handled into number and description (Failure as it is, other
// exceptions as failure 440 with their text). Call only inside a catch block.
ErrorInfo currentExceptionInfo() noexcept;

template <class Body>
HResult guardCall(Body&& body) noexcept {
  try {
    if constexpr (std::is_same_v<decltype(std::forward<Body>(body)()), HResult>) {
      return std::forward<Body>(body)();
    } else {
      std::forward<Body>(body)();
      return S_OK;
    }
  } catch (...) {
    setErrorInfo(currentExceptionInfo());
    return DISP_E_EXCEPTION;
  }
}

}  // namespace com
