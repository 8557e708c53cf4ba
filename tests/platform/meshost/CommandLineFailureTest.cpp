// A command whose function lets a failure escape ends with a message on stderr and exit status 1,
// never with an abort.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "com/Failure.h"

namespace {

// says is compared with the whole of stderr, so extra output fails a case too.
struct Case {
  const char* name;
  std::function<int()> body;
  std::vector<std::string> argv;
  std::string says;  // "" for nothing on stderr
  int status;
};

TEST(CommandLineFailure, AnEscapedFailureIsReportedWithTheStatusOfAFailedCommand) {
  // A com::Failure is printed with its number before the text, any other exception with its what()
  // alone. The last case shows that a status the body returns, here 5, passes through unchanged.
  const std::vector<Case> cases = {
      {"failure in a command",
       []() -> int { throw com::Failure(91, "Object variable not set"); },
       {"prog", "go"},
       "prog go: failed: 91 Object variable not set\n",
       1},
      {"other exception in a command",
       []() -> int { throw std::runtime_error("disk gone"); },
       {"prog", "go"},
       "prog go: failed: disk gone\n",
       1},
      {"a command that returns", [] { return 5; }, {"prog", "go"}, "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    meshost::app::CommandLine commandLine("prog", "A test program.", "1.0");
    commandLine.addCommand("go", "Runs the body.", {{1, "failed"}}, c.body);
    std::vector<char*> argv;
    // run takes writable char pointers, so the const case's arguments are copied first. args has
    // to outlive the call, as argv only points into its strings.
    std::vector<std::string> args = c.argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    testing::internal::CaptureStderr();
    const int status = commandLine.run(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.says);
    EXPECT_EQ(status, c.status);
  }
}

// Here the function is passed to run itself and no command is added, so the message starts with
// "prog:" and names no command. The negative number is printed with its sign.
TEST(CommandLineFailure, TheProgramsOwnFunctionIsGuardedToo) {
  meshost::app::CommandLine commandLine("prog", "A test program.", "1.0");
  std::string arg0 = "prog";
  char* argv[] = {arg0.data()};
  testing::internal::CaptureStderr();
  const int status = commandLine.run(1, argv, []() -> int { throw com::Failure(-1, "no such table"); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: failed: -1 no such table\n");
  EXPECT_EQ(status, 1);
}

}  // namespace
