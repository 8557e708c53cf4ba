/*
 * Builds and throws the exception that carries a numbered runtime error. One raise takes its text
 * from standardDescription, the other from the caller; both end in a throw, so neither returns.
 */
#include "com/Failure.h"

#include <utility>

namespace com {

// Bases are initialised before members, so the text is copied into runtime_error before it is
// moved into m_description; what() and the member hold the same words.
Failure::Failure(std::int32_t number, std::string description)
    : std::runtime_error(description), m_number(number), m_description(std::move(description)) {}

// Defined here so the class's type information lives once, in this library, and a Failure thrown in a
// plug-in module is caught as one by the host.
Failure::~Failure() = default;

std::string standardDescription(std::int32_t number) {
  switch (number) {
    case 5:
      return "Invalid procedure call or argument";
    case 6:
      return "Overflow";
    case 9:
      return "Subscript out of range";
    case 13:
      return "Type mismatch";
    case 91:
      return "Object variable or With block variable not set";
    case 94:
      return "Invalid use of Null";
    case 381:
      return "Invalid property array index";
    case 424:
      return "Object required";
    case 429:
      return "ActiveX component can't create object";
    case 440:
      return "Automation error";
    case 3021:
      return "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
             "requires "
             "a current record.";
    case 3265:
      return "Item cannot be found in the collection corresponding to the requested name or ordinal.";
    case 35600:
      return "Index out of bounds";
    // Numbers without a case of their own, such as 53 or 75, get this general text.
    default:
      return "Application-defined or object-defined error";
  }
}

void raise(std::int32_t number) {
  throw Failure(number, standardDescription(number));
}

void raise(std::int32_t number, std::string description) {
  throw Failure(number, std::move(description));
}

}  // namespace com
