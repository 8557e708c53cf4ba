// The registry file: round trip, atomic saves, path rules, the modes of what registration makes and
// the messages for broken files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "FileText.h"
#include "RaisedFailure.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "com/Failure.h"
#include "com/Registry.h"

namespace {

namespace fs = std::filesystem;
using com::ClassEntry;
using com::Guid;
using com::Registry;
using test_support::readFile;
using test_support::ScopedEnv;
using test_support::TempFolder;
using test_support::writeFile;

// Drives Registry against real files in a temporary folder. Most tests register or remove entries
// through one object and then read the file again, through a second Registry or as raw bytes, so
// that what is checked is the saved state and not just the memory of the writer. Broken files and
// refused entries surface as com::Failure, whose text failureText turns into a plain string for
// comparison. The path tests set environment variables through ScopedEnv, which puts the old
// values back at the end of its block.
constexpr Guid kRuleClsid = Guid::of("{5644354E-318D-4571-91CA-803889DDBD83}");
constexpr Guid kRuleLibId = Guid::of("{5281803D-C53F-4B31-8CF1-671037AB2E24}");
constexpr Guid kOtherClsid = Guid::of("{0F0E0D0C-0B0A-0908-0706-050403020100}");

ClassEntry ruleEntry(const fs::path& module) {
  return {"OV_CancelScrap.RuleInstance", kRuleClsid, module, kRuleLibId, "1.0"};
}

std::string failureText(const std::function<void()>& body) {
  const std::optional<com::Failure> failure = test_support::failureOf(body);
  return failure ? failure->description() : "(no failure)";
}

TEST(RegistryTest, EntriesSurviveSaveAndReload) {
  TempFolder tmp;
  const fs::path file = tmp.path() / "deep" / "er" / "registry";  // folders are created on save
  {
    Registry r(file);
    EXPECT_TRUE(r.entries().empty());
    r.registerClass(ruleEntry("/opt/mes/rules/OV_CancelScrap.so"));
    // Covers names and paths outside ASCII, a blank inside the path, and an entry without a type
    // library, which must come back as absent and not as some default GUID.
    r.registerClass({"參數.查詢", kOtherClsid, "/opt/mes/模組/parm query.so", std::nullopt, ""});
  }
  // A second object, so the entries can come from nowhere but the file.
  const Registry r(file);
  ASSERT_EQ(r.entries().size(), 2u);
  const auto rule = r.findProgId("OV_CancelScrap.RuleInstance");
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->clsid, kRuleClsid);
  EXPECT_EQ(rule->modulePath, "/opt/mes/rules/OV_CancelScrap.so");
  EXPECT_EQ(rule->typeLibId, kRuleLibId);
  EXPECT_EQ(rule->typeLibVersion, "1.0");
  // ProgIDs are found whatever their case, while progId keeps the spelling it was registered with.
  EXPECT_EQ(r.findProgId("ov_cancelscrap.ruleinstance")->clsid, kRuleClsid);

  const auto other = r.findClsid(kOtherClsid);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->progId, "參數.查詢");
  EXPECT_EQ(other->modulePath, "/opt/mes/模組/parm query.so");
  EXPECT_FALSE(other->typeLibId);
  EXPECT_EQ(other->typeLibVersion, "");

  EXPECT_FALSE(r.findProgId("Nobody.Here"));
}

TEST(RegistryTest, RegisteringAgainReplacesByClsidAndByProgId) {
  TempFolder tmp;
  Registry r(tmp.path() / "registry");
  r.registerClass(ruleEntry("/old/OV_CancelScrap.so"));
  r.registerClass(ruleEntry("/new/OV_CancelScrap.so"));  // same CLSID
  ASSERT_EQ(r.entries().size(), 1u);
  EXPECT_EQ(r.entries()[0].modulePath, "/new/OV_CancelScrap.so");

  r.registerClass({"OV_CANCELSCRAP.RuleInstance", kOtherClsid, "/x.so", std::nullopt, ""});  // same ProgID
  // Opened afresh to show that registerClass has already saved; there is no separate save to call.
  // The ProgID matched despite its different case, so the entry with the old CLSID is gone.
  ASSERT_EQ(Registry(r.path()).entries().size(), 1u);
  EXPECT_EQ(Registry(r.path()).entries()[0].clsid, kOtherClsid);

  EXPECT_TRUE(r.unregisterClass(kOtherClsid));
  // Removing a CLSID that is no longer there is no failure; it just returns false.
  EXPECT_FALSE(r.unregisterClass(kOtherClsid));
  EXPECT_TRUE(Registry(r.path()).entries().empty());
}

TEST(RegistryTest, ChangesKeepWhatOthersWroteMeanwhile) {
  TempFolder tmp;
  const fs::path file = tmp.path() / "registry";
  Registry early(file);  // read while the file was still empty
  Registry(file).registerClass(ruleEntry("/opt/OV_CancelScrap.so"));
  // early still holds an empty list here. It has to read the file again before writing, or the
  // entry registered in between would be lost.
  early.registerClass({"ParmExtension.ParmQuery", kOtherClsid, "/opt/parm.so", std::nullopt, ""});
  EXPECT_EQ(Registry(file).entries().size(), 2u);
  EXPECT_EQ(early.entries().size(), 2u);
}

TEST(RegistryTest, SaveLeavesOnlyTheRegistryFile) {
  TempFolder tmp;
  const fs::path file = tmp.path() / "registry";
  Registry r(file);
  r.registerClass(ruleEntry("/opt/a.so"));
  r.registerClass({"B.B", kOtherClsid, "/opt/b.so", std::nullopt, ""});
  r.unregisterClass(kOtherClsid);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
  // A temporary file left behind by any of the three saves would appear as a second name.
  EXPECT_EQ(names, std::vector<std::string>{"registry"});
}

TEST(RegistryTest, FailedSaveKeepsTheOldFile) {
  TempFolder tmp;
  const fs::path file = tmp.path() / "registry";
  Registry r(file);
  r.registerClass(ruleEntry("/opt/a.so"));
  const std::string before = readFile(file);

  // Refused before anything is written: a value that would not read back as written.
  const std::string text = failureText([&] {
    // Written as it stands, the line break would end the module line and the rest would read back
    // as a section header of its own.
    r.registerClass({"Evil.Class", kOtherClsid, "/opt/x.so\n[Forged.Class]", std::nullopt, ""});
  });
  EXPECT_NE(text.find("\"Evil.Class\""), std::string::npos) << text;
  EXPECT_EQ(readFile(file), before);
  // The refused entry must not linger in memory either, where a later look-up would find it.
  EXPECT_EQ(r.entries().size(), 1u);
}

TEST(RegistryTest, RefusesValuesThatWouldNotReadBack) {
  TempFolder tmp;
  Registry r(tmp.path() / "registry");
  // Each row has a single flaw, so an accepted row points to the one rule that failed. The last
  // three are relative module paths, which are refused like the values that would be changed by
  // trimming or split by a line break.
  const ClassEntry refused[] = {
      {"", kOtherClsid, "/a.so", std::nullopt, ""},
      {"Two\nLines", kOtherClsid, "/a.so", std::nullopt, ""},
      {"Bracket]Name", kOtherClsid, "/a.so", std::nullopt, ""},
      {"#Comment", kOtherClsid, "/a.so", std::nullopt, ""},
      {" Padded", kOtherClsid, "/a.so", std::nullopt, ""},
      {"A.B", kOtherClsid, "", std::nullopt, ""},
      {"A.B", kOtherClsid, "/a.so\r", std::nullopt, ""},
      {"A.B", kOtherClsid, "/a.so ", std::nullopt, ""},
      {"A.B", kOtherClsid, "/a.so", std::nullopt, "1.0\nmodule=/evil.so"},
      {"A.B", kOtherClsid, "a.so", std::nullopt, ""},
      {"A.B", kOtherClsid, "./a.so", std::nullopt, ""},
      {"A.B", kOtherClsid, "../lib/a.so", std::nullopt, ""},
  };
  for (const ClassEntry& e : refused) {
    try {
      r.registerClass(e);
      ADD_FAILURE() << "accepted ProgID \"" << e.progId << "\" module \"" << e.modulePath.string() << "\"";
    } catch (const com::Failure& f) {
      EXPECT_EQ(f.number(), 5);
    }
  }
  // The file never existed before the loop, so its absence shows that no refusal came after a
  // write.
  EXPECT_FALSE(fs::exists(r.path()));
}

TEST(RegistryTest, MalformedFileNamesPathAndLine) {
  struct Case {
    const char* text;
    const char* message;  // after "registry <path>: "
  };
  const Case cases[] = {
      {"clsid={5644354E-318D-4571-91CA-803889DDBD83}\n",
       "line 1: key=value before the first [ProgID] section"},
      {"# c\n[A.B\n", "line 2: section header without closing ']'"},
      {"[ ]\n", "line 1: empty ProgID in section header"},
      {"[A.B]\njust words\n", "line 2: expected [ProgID] or key=value"},
      {"[A.B]\nclsid=5644354E\nmodule=/a.so\n", "line 2: clsid is not a braced GUID: 5644354E"},
      {"[A.B]\nclsid={5644354E-318D-4571-91CA-803889DDBD83}\nmodul=/a.so\n", "line 3: unknown key \"modul\""},
      {"[A.B]\nmodule=/a.so\nmodule=/b.so\n", "line 3: key \"module\" given twice"},
      {"\n[A.B]\nmodule=/a.so\n", "line 2: section [A.B] has no clsid"},
      {"[A.B]\nclsid={5644354E-318D-4571-91CA-803889DDBD83}\n[C.D]\n", "line 1: section [A.B] has no module"},
      {"[A.B]\nclsid={5644354E-318D-4571-91CA-803889DDBD83}\nmodule=\n", "line 3: empty module path"},
      {"[A.B]\nclsid={5644354E-318D-4571-91CA-803889DDBD83}\nmodule=/a.so\n"
       "[a.b]\nclsid={0F0E0D0C-0B0A-0908-0706-050403020100}\nmodule=/b.so\n",
       "line 4: ProgID a.b already named on line 1"},
      {"[A.B]\nclsid={5644354E-318D-4571-91CA-803889DDBD83}\nmodule=/a.so\n"
       "[C.D]\nclsid={5644354e-318d-4571-91ca-803889ddbd83}\nmodule=/b.so\n",
       "line 4: CLSID {5644354E-318D-4571-91CA-803889DDBD83} already named on line 1"},
  };
  TempFolder tmp;
  const fs::path file = tmp.path() / "registry";
  for (const Case& c : cases) {
    writeFile(file, c.text);
    EXPECT_EQ(failureText([&] { Registry r(file); }), "registry " + file.string() + ": " + c.message)
        << c.text;
  }
  // A registration never overwrites a file that was broken after it was read.
  const fs::path later = tmp.path() / "later";
  // Constructed while the file does not exist, which counts as an empty registry. The failure
  // below therefore comes from the reading that registerClass does before it writes.
  Registry r(later);
  writeFile(later, cases[0].text);
  EXPECT_EQ(failureText([&] { r.registerClass(ruleEntry("/a.so")); }),
            "registry " + later.string() + ": " + cases[0].message);
  EXPECT_EQ(readFile(later), cases[0].text);
}

TEST(RegistryTest, ReadsHandWrittenFiles) {
  TempFolder tmp;
  const fs::path file = tmp.path() / "registry";
  // Packs the tolerated variations into one file: a byte order mark, CR LF line ends, both comment
  // signs, blanks and a tab around names, keys and values, a lower-case GUID, and a last line
  // without a line end.
  writeFile(file,
            "\xEF\xBB\xBF# written by hand\r\n"
            "; old-style comment\r\n"
            "\r\n"
            "  [ OV_CancelScrap.RuleInstance ]  \r\n"
            "  clsid = {5644354e-318d-4571-91ca-803889ddbd83}\r\n"
            "\tmodule = /opt/mes/OV_CancelScrap.so\r\n"
            "typelib={5281803D-C53F-4B31-8CF1-671037AB2E24}\r\n"
            "version=1.0");
  const Registry r(file);
  ASSERT_EQ(r.entries().size(), 1u);
  EXPECT_EQ(r.entries()[0].progId, "OV_CancelScrap.RuleInstance");
  EXPECT_EQ(r.entries()[0].clsid, kRuleClsid);
  EXPECT_EQ(r.entries()[0].modulePath, "/opt/mes/OV_CancelScrap.so");
  EXPECT_EQ(r.entries()[0].typeLibVersion, "1.0");
}

TEST(RegistryTest, ChangesKeepTheLinesTheyDoNotTouch) {
  TempFolder tmp;
  const fs::path file = tmp.path() / "registry";
  const std::string handWritten =
      "\xEF\xBB\xBF# site registry, kept by hand\r\n"
      "; the parameter query\r\n"
      "[ParmExtension.ParmQuery]\r\n"
      "clsid = {0F0E0D0C-0B0A-0908-0706-050403020100}   \r\n"
      "module = /opt/mes/parm.so\r\n";
  writeFile(file, handWritten);
  Registry(file).registerClass(ruleEntry("/opt/mes/OV_CancelScrap.so"));
  const std::string registered = readFile(file);
  // Compared byte for byte, so the byte order mark, the comments and even the blanks after the
  // clsid have to survive a change elsewhere in the file.
  EXPECT_EQ(registered.substr(0, handWritten.size()), handWritten);
  // The added section takes over the CR LF line ends the file already uses.
  EXPECT_NE(registered.find("\r\n[OV_CancelScrap.RuleInstance]\r\nclsid="), std::string::npos) << registered;
  EXPECT_EQ(Registry(file).entries().size(), 2u);

  EXPECT_TRUE(Registry(file).unregisterClass(kRuleClsid));
  const std::string unregistered = readFile(file);
  EXPECT_EQ(unregistered.substr(0, handWritten.size()), handWritten);
  // Once the section is gone, nothing but line ends may follow the original text; any other
  // character would be a remnant of it.
  EXPECT_EQ(unregistered.find_first_not_of("\r\n", handWritten.size()), std::string::npos) << unregistered;
}

TEST(RegistryTest, DefaultPathRules) {
  TempFolder tmp;
  const std::string explicitPath = (tmp.path() / "my-registry").string();
  {
    // Both variables are set, so this shows that MES_REGISTRY wins.
    ScopedEnv reg("MES_REGISTRY", explicitPath.c_str());
    ScopedEnv xdg("XDG_CONFIG_HOME", "/somewhere/else");
    EXPECT_EQ(Registry::defaultPath(), explicitPath);
    Registry(Registry::defaultPath()).registerClass(ruleEntry("/a.so"));
    EXPECT_TRUE(Registry().findProgId("OV_CancelScrap.RuleInstance"));  // the default constructor honours it
  }
  {
    // An empty MES_REGISTRY counts as unset, and the path then falls to XDG_CONFIG_HOME.
    ScopedEnv reg("MES_REGISTRY", "");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(Registry::defaultPath(), "/xdg/config/mes/registry");
  }
  {
    ScopedEnv reg("MES_REGISTRY", nullptr);
    ScopedEnv home("HOME", "/home/operator");
    // Unset, empty and relative values are all passed over in favour of HOME. The cast gives the
    // null the same type as the literals, without which the list would not compile.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/config"}) {
      ScopedEnv x("XDG_CONFIG_HOME", xdg);
      EXPECT_EQ(Registry::defaultPath(), "/home/operator/.config/mes/registry");
    }
  }
  // Relative settings would take the registry from the working folder of the moment.
  for (const char* relative : {"registry", "./registry", "../mes/registry"}) {
    SCOPED_TRACE(relative);
    ScopedEnv reg("MES_REGISTRY", relative);
    // Unlike a relative XDG_CONFIG_HOME, a relative MES_REGISTRY is not skipped but raises a
    // failure, both here and from the default constructor.
    EXPECT_EQ(failureText([] { Registry::defaultPath(); }),
              std::string("registry: MES_REGISTRY must be an absolute path, not \"") + relative + "\"");
    EXPECT_EQ(failureText([] { Registry r; }),
              std::string("registry: MES_REGISTRY must be an absolute path, not \"") + relative + "\"");
  }
  {
    ScopedEnv reg("MES_REGISTRY", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    // A relative HOME is not used either. The result depends on the account running the test, so
    // only its form is checked.
    ScopedEnv home("HOME", "relative/home");
    const fs::path fallback = Registry::defaultPath();  // the account's own home folder
    EXPECT_TRUE(fallback.is_absolute()) << fallback;
    EXPECT_EQ(fallback.filename(), "registry");
  }
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The registry names the code the host runs: what registration makes is its user's alone.
TEST(RegistryTest, RegistrationMakesPrivateFoldersAndFileWhateverTheUmask) {
  for (const mode_t mask : {0000, 0022, 0777}) {
    SCOPED_TRACE(mask);
    TempFolder tmp;
    const fs::path file = tmp.path() / "config" / "mes" / "registry";
    const mode_t before = ::umask(mask);
    Registry(file).registerClass(ruleEntry("/opt/mes/rules/OV_CancelScrap.so"));
    ::umask(before);
    EXPECT_EQ(modeOf(tmp.path() / "config"), 0700u);
    EXPECT_EQ(modeOf(tmp.path() / "config" / "mes"), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_TRUE(Registry(file).findClsid(kRuleClsid));
  }

  // A folder and a file that were there and pass the check keep their modes.
  TempFolder tmp;
  const fs::path shared = tmp.path() / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
  writeFile(shared / "registry", "");
  ASSERT_EQ(::chmod((shared / "registry").c_str(), 0640), 0);
  Registry(shared / "registry").registerClass(ruleEntry("/opt/mes/rules/OV_CancelScrap.so"));
  EXPECT_EQ(modeOf(shared), 0755u);
  EXPECT_EQ(modeOf(shared / "registry"), 0640u);
}

TEST(RegistryTest, UnreadableFileIsAFailureNotAnEmptyRegistry) {
  TempFolder tmp;
  const fs::path folder = tmp.path() / "registry";  // a folder where the file should be
  fs::create_directory(folder);
  const std::string text = failureText([&] { Registry r(folder); });
  EXPECT_NE(text.find("registry " + folder.string()), std::string::npos) << text;

  // Nor is one larger than any registry: it is refused before it is read.
  const fs::path huge = tmp.path() / "huge";
  writeFile(huge, "");
  fs::resize_file(huge, std::uintmax_t{3} << 30);
  EXPECT_EQ(failureText([&] { Registry r(huge); }),
            "registry " + huge.string() +
                ": is 3221225472 bytes; a text file may hold at most 16777216 bytes (16 MiB)");
}

}  // namespace
