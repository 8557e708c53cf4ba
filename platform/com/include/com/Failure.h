// A failure: the exception every procedure of the component and the platform raises. It carries a
// 32-bit number and a description, like a runtime error of the host's scripting runtime.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace com {

// Failure numbers of the host runtime that the platform raises itself.
namespace failures {
inline constexpr std::int32_t InvalidArgument = 5;
inline constexpr std::int32_t Overflow = 6;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t FileNotFound = 53;
inline constexpr std::int32_t FileAccessError = 75;  // "Path/File access error"
inline constexpr std::int32_t ObjectNotSet = 91;
inline constexpr std::int32_t InvalidUseOfNull = 94;
inline constexpr std::int32_t CannotCreateObject = 429;
inline constexpr std::int32_t AutomationError = 440;
}  // namespace failures

class Failure : public std::runtime_error {
 public:
  Failure(std::int32_t number, std::string description);
  ~Failure() override;

  std::int32_t number() const noexcept { return m_number; }
  const std::string& description() const noexcept { return m_description; }

 private:
  std::int32_t m_number;
  std::string m_description;
};

// The runtime's usual description of a failure number ("Type mismatch" for 13), or
// "Application-defined or object-defined error" for numbers it has no text for.
std::string standardDescription(std::int32_t number);

// Raises the failure with its usual description, or with the given one.
[[noreturn]] void raise(std::int32_t number);
[[noreturn]] void raise(std::int32_t number, std::string description);

}  // namespace com
