#include <gtest/gtest.h>

#include "TestSupport.h"
#include "com/Failure.h"
#include "meshost/IniFile.h"

namespace {

using meshost_test::readFile;
using meshost_test::TempFolder;
using meshost_test::writeFile;

const std::string Original =
    "; workstation settings\n"
    "[Host]\n"
    "; where the environments lie\n"
    "RootPath=/opt/mes/\n"
    "Environment=PROD\n"
    "\n"
    "[Language]\n"
    "# chosen by the operator\n"
    "Language=0\n"
    "; kept at the end\n";

TEST(IniFile, ReadsHostValuesAndGivesEmptyForMissingKeys) {
  TempFolder dir;
  writeFile(dir / "host.ini", Original);
  auto ini = meshost::IniFile::open(dir / "host.ini");
  EXPECT_EQ(ini->RootPath(), "/opt/mes/");
  EXPECT_EQ(ini->Environment(), "PROD");
  EXPECT_EQ(ini->ReadValue("language", "LANGUAGE"), "0");  // names match without regard to case
  EXPECT_EQ(ini->ReadValue("Language", "Missing"), "");
  EXPECT_EQ(ini->ReadValue("NoSection", "Language"), "");
}

TEST(IniFile, WriteValueSavesAtOnceKeepingCommentsAndOrder) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    std::vector<std::string> inOrder;  // fragments that must appear in this order
  };
  const Case cases[] = {
      {"Language",
       "Language",
       "1",
       {"; workstation settings", "[Host]", "; where the environments lie", "RootPath=/opt/mes/",
        "Environment=PROD", "[Language]", "# chosen by the operator", "Language=1", "; kept at the end"}},
      {"Host",
       "ClientId",
       "WS-01",
       {"[Host]", "RootPath=/opt/mes/", "Environment=PROD", "ClientId=WS-01", "[Language]"}},
      {"New",
       "Text",
       "中文",
       {"[Host]", "[Language]", "Language=0", "[New]", "Text=中文", "; kept at the end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    TempFolder dir;
    writeFile(dir / "host.ini", Original);
    auto ini = meshost::IniFile::open(dir / "host.ini");
    ASSERT_TRUE(ini->WriteValue(c.section, c.key, c.value));
    const std::string saved = readFile(dir / "host.ini");
    std::size_t at = 0;
    for (const std::string& fragment : c.inOrder) {
      const std::size_t found = saved.find(fragment, at);
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << fragment << "\n" << saved;
      at = found + fragment.size();
    }
    EXPECT_EQ(meshost::IniFile::open(dir / "host.ini")->ReadValue(c.section, c.key), c.value);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ("host.ini.tmp." + std::to_string(::getpid()))));
  }
}

TEST(IniFile, UnusableFilesAreFailuresNamingThemAndTheCause) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "folder.ini");
  writeFile(dir / "binary.ini", std::string("[Host]\nRootPath=/opt\0\x01\x02", 23));
  writeFile(dir / "latin1.ini", "[Host]\nEnvironment=Caf\xE9\n");
  struct Case {
    const char* file;
    int number;
    std::string cause;
  };
  const Case cases[] = {
      {"absent.ini", 53, "no such file"},
      {"folder.ini", 75, "is a folder, not a file"},
      {"binary.ini", 5, "is not a text file (a NUL byte at byte 20)"},
      {"latin1.ini", 5, "is not UTF-8 text (at byte 22)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      meshost::IniFile::open(dir / c.file);
      ADD_FAILURE() << "no failure";
    } catch (const com::Failure& failure) {
      EXPECT_EQ(failure.number(), c.number);
      EXPECT_EQ(failure.description(), "INI file " + (dir / c.file).string() + ": " + c.cause);
    }
  }
}

TEST(IniFile, FailedSaveLeavesFileAndValueAsTheyWereAndIsReported) {
  TempFolder dir;
  writeFile(dir / "host.ini", Original);
  auto ini = meshost::IniFile::open(dir / "host.ini");
  std::string reported;
  ini->setFailureSink([&](const std::string& text) { reported = text; });
  // A folder where the temporary file must go makes the save fail for real.
  std::filesystem::create_directory(dir.path() / ("host.ini.tmp." + std::to_string(::getpid())));

  EXPECT_FALSE(ini->WriteValue("Language", "Language", "1"));
  EXPECT_EQ(readFile(dir / "host.ini"), Original);
  EXPECT_EQ(ini->ReadValue("Language", "Language"), "0");
  EXPECT_NE(reported.find("host.ini"), std::string::npos);
}

}  // namespace
