// onEvent: handlers with or without the signal's arguments, and failures that stop at the handler.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QToolButton>

#include "com/Failure.h"
#include "toolkit/Events.h"

namespace toolkit {
namespace {

class EventFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    setFailureReporter([this](const std::string& what) { reported.push_back(what); });
  }
  // The reporter holds a pointer to this fixture, so it is taken away before the fixture goes.
  void TearDown() override { setFailureReporter({}); }
  std::vector<std::string> reported;
};

TEST_F(EventFailures, HandlersTakeTheArgumentsOrNone) {
  QComboBox combo;
  combo.addItems({"a", "b", "c"});
  int calls = 0;
  // No index a combo box can have: -1 means nothing selected, so a -2 left here shows that the
  // handler never ran.
  int lastIndex = -2;
  // Connected after the entries are in, since filling an empty QComboBox already moves its index
  // from -1 to 0. Only the one change to 2 is then heard.
  onEvent(&combo, &QComboBox::currentIndexChanged, [&] { ++calls; });
  onEvent(&combo, &QComboBox::currentIndexChanged, [&](int index) { lastIndex = index; });
  QToolButton button;
  int clicks = 0;
  onEvent(&button, &QToolButton::clicked, [&] { ++clicks; });
  combo.setCurrentIndex(2);
  button.click();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lastIndex, 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(reported.empty());
}

TEST_F(EventFailures, FailureIsReportedAndTheApplicationGoesOn) {
  QToolButton button;
  int after = 0;
  // This handler raises and the next is connected to the same signal, so after shows whether the
  // failure stayed inside the first.
  onEvent(&button, &QToolButton::clicked, [] { com::raise(5, "Invalid procedure call or argument"); });
  onEvent(&button, &QToolButton::clicked, [&] { ++after; });
  QComboBox combo;
  combo.addItems({"a", "b"});
  onEvent(&combo, &QComboBox::currentIndexChanged, [](int) { throw std::runtime_error("not a failure"); });

  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(button.click());
  EXPECT_NO_THROW(combo.setCurrentIndex(1));
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(after, 1) << "the next handler of the same event still runs";
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0], "5 Invalid procedure call or argument");
  // A std::exception is reported by its text alone; a com::Failure has its number in front.
  EXPECT_EQ(reported[1], "not a failure");
  EXPECT_NE(err.find("unhandled failure: 5 Invalid procedure call or argument"), std::string::npos) << err;
  EXPECT_NE(err.find("unhandled failure: not a failure"), std::string::npos) << err;
}

TEST_F(EventFailures, AFailingReporterDoesNotEscape) {
  setFailureReporter([](const std::string&) { throw std::runtime_error("reporter broke"); });
  QToolButton button;
  onEvent(&button, &QToolButton::clicked, [] { com::raise(91); });
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(button.click());
  // The space after 91 keeps a longer number such as 910 from matching.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("unhandled failure: 91 "), std::string::npos);
}

}  // namespace
}  // namespace toolkit
