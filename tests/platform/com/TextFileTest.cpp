// Text files: a file larger than any text file the programs read is refused before it is read,
// naming its size, and so is one that grows past the limit while it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "FileText.h"
#include "RaisedFailure.h"
#include "TempFolder.h"
#include "com/TextFile.h"

namespace {

namespace fs = std::filesystem;
using com::MaxTextFileBytes;

constexpr const char* Limit = "16777216 bytes (16 MiB)";

TEST(TextFile, AFileLargerThanTheLimitIsRefusedBeforeItIsRead) {
  EXPECT_EQ(MaxTextFileBytes, 16u << 20);
  test_support::TempFolder tmp;
  struct Case {
    const char* name;
    std::uintmax_t size;
    bool refused;
  };
  const Case cases[] = {
      {"at the limit", MaxTextFileBytes, false},
      {"one byte more", MaxTextFileBytes + 1, true},
      {"3 GiB", std::uintmax_t{3} << 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = tmp / "file";
    test_support::writeFile(file, "");
    fs::resize_file(file, c.size);  // a sparse file: the test writes (and the reader reads) nothing
    const std::optional<com::Failure> failure =
        test_support::failureOf([&] { EXPECT_EQ(com::readFileContent(file).size(), c.size); });
    if (!c.refused) {
      EXPECT_FALSE(failure) << failure->description();
      continue;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number(), 5);
    EXPECT_EQ(failure->description(), file.string() + ": is " + std::to_string(c.size) +
                                          " bytes; a text file may hold at most " + Limit);
    EXPECT_EQ(test_support::failureOf([&] { com::readTextFile(file); })->description(),
              failure->description());
  }
}

// A file the system makes as it is read tells no size: /proc/self/pagemap says 0 bytes and gives 8
// bytes for each page of the address space, far more than the limit.
TEST(TextFile, AFileThatGrowsWhileItIsReadIsRefusedAtTheLimit) {
  const fs::path endless = "/proc/self/pagemap";
  if (const int fd = ::open(endless.c_str(), O_RDONLY); fd >= 0)
    ::close(fd);
  else
    GTEST_SKIP() << endless << " cannot be opened here: no file that grows while it is read";
  const std::optional<com::Failure> failure = test_support::failureOf([&] { com::readFileContent(endless); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number(), 5);
  EXPECT_EQ(failure->description(),
            endless.string() + ": grew past " + Limit +
                " while it was read (0 bytes when opened); a text file may hold at most that");
}

}  // namespace
