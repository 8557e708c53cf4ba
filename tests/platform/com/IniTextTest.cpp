// INI texts: reading as SimpleIni reads, changes that leave every other byte as it was, and saving
// through a temporary file with the target's link, mode and group kept.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "FileText.h"
#include "RaisedFailure.h"
#include "TempFolder.h"
#include "com/Failure.h"
#include "com/IniText.h"

namespace {

namespace fs = std::filesystem;
using com::IniText;
using test_support::readFile;
using test_support::TempFolder;

using test_support::failureNumber;

TEST(IniText, ReadsAsSimpleIniReads) {
  struct Case {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    // No value means the key was not found, which is different from a key whose value is empty.
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"names without regard to case", "[Host]\nRootPath=/opt\n", "hOST", "rootpath", "/opt"},
      {"blanks around", "  [ Host ]  \n  Key  =  a value  \n", "Host", "Key", "a value"},
      {"comment after a value is the value", "[A]\nK=v ; note\n", "A", "K", "v ; note"},
      {"last duplicate wins", "[A]\nK=1\n[B]\nK=x\n[a]\nK=2\n", "A", "K", "2"},
      {"CR LF", "[A]\r\nK=v\r\nL=w\r\n", "A", "L", "w"},
      {"lone CR", "[A]\rK=v\rL=w", "A", "L", "w"},
      {"byte-order mark first", "\xEF\xBB\xBF[A]\nK=v\n", "A", "K", "v"},
      {"byte-order mark inside", "[A]\nK=1\n\xEF\xBB\xBF[B]\nK=2\n", "B", "K", "2"},
      {"key before any section", "K=top\n[A]\n", "", "K", "top"},
      {"unknown lines skipped", "[A]\nno equals sign\n=nameless\nK=v\n", "A", "K", "v"},
      // SimpleIni puts the keys after a header without "]" in no section that can be named.
      {"keys after a broken header", "[A]\n[broken\nK=v\n", "A", "K", std::nullopt},
      {"comment line is no key", "[A]\n;K=v\n# K=w\n", "A", "K", std::nullopt},
      {"missing section", "[A]\nK=v\n", "B", "K", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Section and key are looked up without regard to case, so repeated sections merge: [A] and
    // [a] are one section, and the K=2 in the later part overrides K=1.
    EXPECT_EQ(IniText(c.text).value(c.section, c.key), c.value);
  }
}

// withValue returns the whole new text. Replacing swaps only the value, so in "Language = 0  " the
// blanks on both sides stay. An added line takes the file's own line ending, CR LF in the "New=x"
// row. A key below a broken header does not belong to [A], so K=w is inserted above that header
// instead of changing K=v.
TEST(IniText, AChangeRewritesOnlyItsLine) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  const Case cases[] = {
      {"value replaced, CR LF and comments kept",
       "; top\r\n[Language]\r\n# chosen\r\nLanguage = 0  \r\n; end\r\n", "language", "LANGUAGE", "1",
       "; top\r\n[Language]\r\n# chosen\r\nLanguage = 1  \r\n; end\r\n"},
      {"byte-order mark and unknown lines kept", "\xEF\xBB\xBF[Host]\nweird line\nEnvironment=PROD\n", "Host",
       "Environment", "TEST", "\xEF\xBB\xBF[Host]\nweird line\nEnvironment=TEST\n"},
      {"the key after a byte-order mark inside the file", "[Host]\nA=1\n\xEF\xBB\xBF[Language]\nLanguage=0\n",
       "Language", "Language", "1", "[Host]\nA=1\n\xEF\xBB\xBF[Language]\nLanguage=1\n"},
      {"the last of duplicates", "[A]\nK=1\nK=2\n", "A", "K", "3", "[A]\nK=1\nK=3\n"},
      {"not the key after a broken header", "[A]\n[broken\nK=v\n", "A", "K", "w", "[A]\nK=w\n[broken\nK=v\n"},
      {"new key after the section's last key", "[A]\r\nK=1\r\n\r\n[B]\r\nL=2\r\n", "A", "New", "x",
       "[A]\r\nK=1\r\nNew=x\r\n\r\n[B]\r\nL=2\r\n"},
      {"new key at a last line without a break", "[A]\nK=1", "A", "New", "x", "[A]\nK=1\nNew=x"},
      {"new section before the closing comments", "[A]\nK=1\n\n; kept at the end\n", "New", "Text", "中文",
       "[A]\nK=1\n[New]\nText=中文\n\n; kept at the end\n"},
      {"new section after a last line without a break", "[A]\nK=1", "B", "L", "2", "[A]\nK=1\n[B]\nL=2\n"},
      {"empty value", "[A]\nK=1\n", "A", "K", "", "[A]\nK=\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string after = IniText(c.before).withValue(c.section, c.key, c.value);
    EXPECT_EQ(after, c.after);
    // Reading the result back proves that the edit landed where the reader looks, for instance on
    // the last of two duplicate keys.
    EXPECT_EQ(IniText(after).value(c.section, c.key), c.value);
  }
}

// Each refused call would produce a text that reads back differently. The value "1\n[B]" would
// open a new section, the blank after "1 " would be trimmed, key "K=2" would split at its first
// equals sign, and ";K" would become a comment. All of them raise 5 instead of writing.
TEST(IniText, RefusesWhatWouldNotReadBack) {
  const IniText ini("[A]\nK=1\n");
  // SimpleIni reads a "[" that ends the file as the start of a header running into the next line.
  const IniText cut("[A]\nK=1\n[");
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"line break in a value", [&] { ini.withValue("A", "K", "1\n[B]"); }},
      {"CR in a value", [&] { ini.withValue("A", "K", "1\r"); }},
      {"blank at a value's end", [&] { ini.withValue("A", "K", "1 "); }},
      {"= in a key", [&] { ini.withValue("A", "K=2", "1"); }},
      {"] in a section", [&] { ini.withValue("A]", "K", "1"); }},
      {"comment key", [&] { ini.withValue("A", ";K", "1"); }},
      {"empty key", [&] { ini.withValue("A", "", "1"); }},
      {"a section after a cut header", [&] { cut.withValue("New", "K", "1"); }},
  };
  for (const auto& [name, call] : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(failureNumber(call), 5);
  }
}

// Removing "a" drops both the [A] and the [a] part, since names ignore case, but the comment above
// [B] survives. An added section is set off by a blank line, and an unfinished last line is ended
// first; an empty text gets neither.
TEST(IniText, SectionsComeAndGoWholeLeavingTheRest) {
  const IniText ini("# top\n[A]\nK=1\n; about B\n[B]\nL=2\n[a]\nM=3\n");
  EXPECT_EQ(ini.withoutSection("a"), "# top\n; about B\n[B]\nL=2\n");
  EXPECT_EQ(IniText("# top").withSection("C", {{"x", "1"}, {"y", ""}}), "# top\n\n[C]\nx=1\ny=\n");
  EXPECT_EQ(IniText("").withSection("C", {{"x", "1"}}), "[C]\nx=1\n");
}

TEST(WriteFileAtomically, ReplacesTheTargetOfALinkKeepingModeAndGroup) {
  TempFolder tmp;
  const fs::path target = tmp.path() / "real.ini";
  const fs::path link = tmp.path() / "host.ini";
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // mode and group are set.
  std::ofstream(target) << "old\n";
  // The link holds only the file name, which resolves relative to the link's own folder.
  fs::create_symlink(target.filename(), link);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // A group other than the writer's own: the file's group, not the writer's, must stay.
  const gid_t group = ::getegid() == 0 ? 4242 : ::getegid();
  // An owner of -1 leaves the owner unchanged. Setting a foreign group needs privileges, so the
  // test is skipped where the system refuses it.
  if (::chown(target.c_str(), static_cast<uid_t>(-1), group) != 0) GTEST_SKIP() << "cannot set the group";

  // Writes through the link. Renaming a temporary file onto the link's own path would replace the
  // link with a plain file and leave real.ini old.
  com::writeFileAtomically(link, "new\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(target), "new\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_gid, group);
  // Just real.ini and host.ini remain, so the temporary file did not stay behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 2);

  // A new file is made; a folder in the way is a failure that leaves it alone.
  com::writeFileAtomically(tmp.path() / "fresh.ini", "x");
  EXPECT_EQ(readFile(tmp.path() / "fresh.ini"), "x");
  fs::create_directory(tmp.path() / "folder.ini");
  // Failure 75 must come back, and the count of four below (real.ini, host.ini, fresh.ini,
  // folder.ini) shows that the failed attempt also removed its temporary file.
  EXPECT_EQ(failureNumber([&] { com::writeFileAtomically(tmp.path() / "folder.ini", "x"); }), 75);
  EXPECT_TRUE(fs::is_directory(tmp.path() / "folder.ini"));
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 4);
}

}  // namespace
