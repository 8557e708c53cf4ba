#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "FileText.h"
#include "TempFolder.h"
#include "com/Failure.h"
#include "hostobjects/IniFile.h"

namespace {

using test_support::readFile;
using test_support::TempFolder;
using test_support::writeFile;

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
  // The three cases replace a key, add a key and add a section. The new key has to land inside its
  // own section, after Environment and before [Language]; the new section goes behind the last key
  // but ahead of the closing comment.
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
      // The next search starts behind this match, so a fragment that only stands earlier in the
      // file counts as missing.
      at = found + fragment.size();
    }
    // A second open reads from disk, so a value changed only in memory would not pass.
    EXPECT_EQ(meshost::IniFile::open(dir / "host.ini")->ReadValue(c.section, c.key), c.value);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ("host.ini.tmp." + std::to_string(::getpid()))));
  }
}

TEST(IniFile, UnusableFilesAreFailuresNamingThemAndTheCause) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "folder.ini");
  writeFile(dir / "binary.ini", std::string("[Host]\nRootPath=/opt\0\x01\x02", 23));
  writeFile(dir / "latin1.ini", "[Host]\nEnvironment=Caf\xE9\n");
  writeFile(dir / "huge.ini", "[Host]\n");
  std::filesystem::resize_file(dir / "huge.ini", std::uintmax_t{3} << 30);  // sparse: nothing written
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
      // Refused before it is read: such a file used to be read whole (4.2 GB) first.
      {"huge.ini", 5, "is 3221225472 bytes; a text file may hold at most 16777216 bytes (16 MiB)"},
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

// Limits the size of files this process writes, for the life of the object; writing past it fails
// with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    // This comes before the limit is set, because the signal's default action would end the
    // process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; without privileges a lowered hard limit could not be raised
    // again in the destructor.
    const rlimit limit{bytes, m_old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};

TEST(IniFile, FailedSaveLeavesFileAndValueAsTheyWereAndIsReported) {
  TempFolder dir;
  writeFile(dir / "host.ini", Original);
  auto ini = meshost::IniFile::open(dir / "host.ini");
  std::string reported;
  ini->setFailureSink([&](const std::string& text) { reported = text; });
  {
    // A file size limit smaller than the file makes writing the temporary file fail for real.
    const FileSizeLimit limit(16);
    EXPECT_FALSE(ini->WriteValue("Language", "Language", "1"));
  }
  EXPECT_EQ(readFile(dir / "host.ini"), Original);
  // The same object answers here, so its value in memory must have stayed in step with the
  // unchanged file.
  EXPECT_EQ(ini->ReadValue("Language", "Language"), "0");
  EXPECT_NE(reported.find("host.ini"), std::string::npos);
}

}  // namespace

namespace {

// Everything but one digit must survive byte for byte: CRLF line ends, a byte order mark at the
// start and another before [Language], and a line without an equals sign. Renaming a new file over
// host.ini would replace the link instead of changing its target.
TEST(IniFile, SavingChangesTheKeysLineOnlyAndKeepsLinkModeAndGroup) {
  TempFolder dir;
  const std::string before =
      "\xEF\xBB\xBF; written on another workstation\r\n[Host]\r\nRootPath=/opt/mes/\r\nOdd line kept\r\n"
      "\xEF\xBB\xBF[Language]\r\nLanguage=0\r\n; end\r\n";
  writeFile(dir / "shared.ini", before);
  std::filesystem::create_symlink("shared.ini", dir / "host.ini");
  ASSERT_EQ(::chmod((dir / "shared.ini").c_str(), 0640), 0);
  // Root can give the file a foreign group, which a newly created file would not normally have;
  // other users are limited to groups they belong to.
  const gid_t group = ::getegid() == 0 ? 4242 : ::getegid();
  ASSERT_EQ(::chown((dir / "shared.ini").c_str(), static_cast<uid_t>(-1), group), 0);

  auto ini = meshost::IniFile::open(dir / "host.ini");
  ASSERT_TRUE(ini->WriteValue("Language", "Language", "1"));
  std::string after = before;
  after.replace(after.find("Language=0"), 10, "Language=1");
  EXPECT_EQ(readFile(dir / "shared.ini"), after);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "host.ini"));
  struct stat info {};
  ASSERT_EQ(::stat((dir / "shared.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_gid, group);
  EXPECT_EQ(meshost::IniFile::open(dir / "host.ini")->ReadValue("Language", "Language"), "1");
}

}  // namespace
