#include <gtest/gtest.h>

#include <regex>

#include "FileText.h"
#include "TempFolder.h"
#include "com/Failure.h"
#include "hostobjects/LogFile.h"
#include "meslib/MesLibrary.h"

namespace {

using test_support::readFile;
using test_support::splitLines;
using test_support::TempFolder;

TEST(LogFile, OneLinePerCallWithTimeLevelAndTextAsGiven) {
  TempFolder dir;
  auto log = com::make<meshost::LogFile>(dir / "logs" / "host.log");  // the folder is made
  log->WriteLog(1, "{frmMain.cmdCancel_Click} Executing...");
  log->WriteLog(3, "                      Error Line=150");
  log->WriteLog(-7, "first\r\nsecond\nthird");
  log->WriteLog(1, "中文 {braces} 100%");

  // Flushed at once: readable before the writer goes.
  const std::vector<std::string> written = splitLines(readFile(dir / "logs" / "host.log"));
  ASSERT_EQ(written.size(), 4u);
  const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");
  for (const std::string& line : written) EXPECT_TRUE(std::regex_search(line, stamp)) << line;
  EXPECT_EQ(written[0].substr(24), "[1] {frmMain.cmdCancel_Click} Executing...");
  EXPECT_EQ(written[1].substr(24), "[3]                       Error Line=150");
  EXPECT_EQ(written[2].substr(24), "[-7] first  second third");
  EXPECT_EQ(written[3].substr(24), "[1] 中文 {braces} 100%");
  EXPECT_EQ(log->LogFileName(), (dir / "logs" / "host.log").string());
}

TEST(LogFile, RotatesBySizeKeepingOlderLines) {
  TempFolder dir;
  auto log = com::make<meshost::LogFile>(dir / "host.log", 400, 2);
  // With stamp, level and newline a line has 56 or 57 bytes, 1130 for all twenty. At most seven
  // fit into 400 bytes, so the file has to rotate.
  for (int i = 0; i < 20; ++i) log->WriteLog(1, "line " + std::to_string(i) + " of the rotation test");
  ASSERT_TRUE(std::filesystem::exists(dir / "host.1.log"));
  EXPECT_LE(std::filesystem::file_size(dir / "host.log"), 400u);
  EXPECT_NE(readFile(dir / "host.log").find("line 19 of"), std::string::npos);
}

TEST(LogFile, TheSiteDatabasesLinesShareTheFileInOrderAndInTheRotation) {
  TempFolder dir;
  auto log = com::make<meshost::LogFile>(dir / "host.log", 600, 3);
  auto database = meslib::createMesDatabase();
  database->SetLogFileName(log->LogFileName());
  const char* setting = std::getenv("MES_DATABASE");
  const std::string saved = setting ? setting : "";
  ::unsetenv("MES_DATABASE");  // so that each Connect fails with one diagnostic line
  for (int i = 0; i < 8; ++i) {
    log->WriteLog(1, "host line " + std::to_string(i));
    std::string message;
    EXPECT_FALSE(database->Connect(message, false));
  }
  if (!saved.empty()) ::setenv("MES_DATABASE", saved.c_str(), 1);

  // Rotated by the size of both kinds of line, never past the limit, the newest lines last.
  ASSERT_TRUE(std::filesystem::exists(dir / "host.1.log"));
  EXPECT_LE(std::filesystem::file_size(dir / "host.log"), 600u);
  EXPECT_LE(std::filesystem::file_size(dir / "host.1.log"), 600u);
  const std::vector<std::string> last = splitLines(readFile(dir / "host.log"));
  ASSERT_GE(last.size(), 2u);
  EXPECT_EQ(last[last.size() - 2].substr(24), "[1] host line 7");
  EXPECT_EQ(last.back().substr(24, 31), "[3] MesDatabase: Connect failed");
}

TEST(LogFile, ALineTheFileDoesNotTakeGoesToStderr) {
  TempFolder dir;
  // Opening /dev/full works and only writing fails, so the constructor succeeds and WriteLog meets
  // the error. The link gives the device a name that the message can be checked for.
  std::filesystem::create_symlink("/dev/full", dir / "full.log");  // every write fails: no space
  auto log = com::make<meshost::LogFile>(dir / "full.log");
  testing::internal::CaptureStderr();
  log->WriteLog(3, "{frmMain.cmdOK_Click} Error Line=150");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("full.log"), std::string::npos) << err;
  EXPECT_TRUE(std::regex_search(
      err,
      std::regex(
          R"(\n\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[3\] \{frmMain\.cmdOK_Click\} Error Line=150\n)")))
      << err;
}

TEST(LogFile, UnopenableFileIsAFailureNamingIt) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "taken.log");  // a folder where the file should be
  try {
    com::make<meshost::LogFile>(dir / "taken.log");
    FAIL() << "no failure";
  } catch (const com::Failure& failure) {
    EXPECT_NE(failure.description().find("taken.log"), std::string::npos);
  }
}

}  // namespace
