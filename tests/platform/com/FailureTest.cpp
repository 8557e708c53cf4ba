// Failures, their usual texts, and their way across a boundary call as code plus error info.
#include <gtest/gtest.h>

#include <stdexcept>

#include "com/Failure.h"
#include "com/HResult.h"

namespace {

// The last three rows pin the fallback: zero, an unlisted positive number and a negative provider
// code all give the same general text.
TEST(FailureTest, StandardDescriptions) {
  struct Case {
    std::int32_t number;
    const char* text;
  };
  const Case cases[] = {
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {9, "Subscript out of range"},
      {13, "Type mismatch"},
      {91, "Object variable or With block variable not set"},
      {94, "Invalid use of Null"},
      {381, "Invalid property array index"},
      {424, "Object required"},
      {429, "ActiveX component can't create object"},
      {440, "Automation error"},
      {3021,
       "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
       "current "
       "record."},
      {3265, "Item cannot be found in the collection corresponding to the requested name or ordinal."},
      {35600, "Index out of bounds"},
      {0, "Application-defined or object-defined error"},
      {1000, "Application-defined or object-defined error"},
      {-2147217900, "Application-defined or object-defined error"},
  };
  for (const Case& c : cases) EXPECT_EQ(com::standardDescription(c.number), c.text) << c.number;
}

// A text given to raise replaces the usual one entirely; the number is kept as it is, negative
// codes included.
TEST(FailureTest, RaiseUsesTheUsualTextUnlessGivenOne) {
  try {
    com::raise(94);
  } catch (const com::Failure& f) {
    EXPECT_EQ(f.number(), 94);
    EXPECT_EQ(f.description(), "Invalid use of Null");
  }
  try {
    com::raise(-2147217865, "ORA-00942: table or view does not exist");
  } catch (const com::Failure& f) {
    EXPECT_EQ(f.number(), -2147217865);
    EXPECT_EQ(f.description(), "ORA-00942: table or view does not exist");
  }
}

// What the caller sees after the callee threw inside guardCall.
com::Failure roundTrip(const std::function<void()>& body) {
  // guardCall turns what the body throws into a return code and stores the number and text as
  // error info. checkCall must then rebuild an equal Failure from the two.
  const com::HResult hr = com::guardCall(body);
  EXPECT_EQ(hr, com::DISP_E_EXCEPTION);
  try {
    com::checkCall(hr);
  } catch (const com::Failure& f) {
    return f;
  }
  ADD_FAILURE() << "checkCall did not raise";
  // Reached only when checkCall let the code pass. Number 0 matches no row, so the caller's
  // comparison fails too.
  return com::Failure(0, "");
}

// A Failure keeps its own number and text. Other standard exceptions become 440 with their what()
// text, and a thrown value of another type, such as 42, becomes 440 with a fixed text.
TEST(FailureTest, ExceptionsCrossABoundaryAsErrorInfo) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::int32_t number;
    const char* description;
  };
  const Case cases[] = {
      {"failure", [] { com::raise(3021); }, 3021,
       "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
       "current "
       "record."},
      {"Chinese text", [] { com::raise(5, "原因代碼不存在"); }, 5, "原因代碼不存在"},
      {"std::exception", [] { throw std::out_of_range("row 7 of 3"); }, 440, "row 7 of 3"},
      {"anything else", [] { throw 42; }, 440, "Unknown exception"},
  };
  for (const Case& c : cases) {
    const com::Failure f = roundTrip(c.body);
    EXPECT_EQ(f.number(), c.number) << c.name;
    EXPECT_EQ(f.description(), c.description) << c.name;
    // checkCall must consume the info it reports; otherwise a later failed call could pick up this
    // row's text.
    EXPECT_FALSE(com::takeErrorInfo()) << c.name << ": checkCall left the error info behind";
  }
}

// A body that returns nothing counts as S_OK, and a returned code comes back unchanged, failed
// ones included. S_FALSE is a success code, so checkCall must not raise for it.
TEST(FailureTest, GuardCallPassesCodesThrough) {
  EXPECT_EQ(com::guardCall([] {}), com::S_OK);
  EXPECT_EQ(com::guardCall([]() -> com::HResult { return com::S_FALSE; }), com::S_FALSE);
  EXPECT_EQ(com::guardCall([]() -> com::HResult { return com::E_NOINTERFACE; }), com::E_NOINTERFACE);
  EXPECT_NO_THROW(com::checkCall(com::S_OK));
  EXPECT_NO_THROW(com::checkCall(com::S_FALSE));
}

TEST(FailureTest, PlainFailedCodeIsNotBlamedOnOldErrorInfo) {
  // Error info from an earlier call nobody checked must not be reported for a later plain code.
  com::setErrorInfo({13, "Type mismatch"});
  try {
    // Only DISP_E_EXCEPTION says that error info belongs to this call. For another failed code the
    // text is built from the code itself, here E_NOINTERFACE in hexadecimal.
    com::checkCall(com::E_NOINTERFACE);
    FAIL() << "a failed code passed";
  } catch (const com::Failure& f) {
    EXPECT_EQ(f.number(), 440);
    EXPECT_EQ(f.description(), "Automation error 0x80004002");
  }
  // The stale info is discarded as well as ignored. The next step relies on this, since it needs a
  // DISP_E_EXCEPTION with no info stored.
  EXPECT_FALSE(com::takeErrorInfo());

  try {
    // With nothing stored, the code that promises error info falls back to the same text as a
    // plain code.
    com::checkCall(com::DISP_E_EXCEPTION);  // no info at all
    FAIL() << "a failed code passed";
  } catch (const com::Failure& f) {
    EXPECT_EQ(f.number(), 440);
    EXPECT_EQ(f.description(), "Automation error 0x80020009");
  }
}

// With no exception in flight there is nothing to rethrow or inspect. The function must still
// return, with the result it gives for an unknown exception, rather than end the program.
TEST(FailureTest, CurrentExceptionInfoOutsideACatchBlock) {
  const com::ErrorInfo info = com::currentExceptionInfo();
  EXPECT_EQ(info.number, 440);
  EXPECT_EQ(info.description, "Unknown exception");
}

}  // namespace
