// Code comes only from files that no one but root and the user running the program could have
// written: the registry and the modules, every folder above them and every link on the way, each
// refused with failure 429 naming the part and why; a sticky folder such as /tmp is accepted.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "FileText.h"
#include "RaisedFailure.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "com/Loader.h"
#include "fixture/FixtureClass.h"

namespace {

namespace fs = std::filesystem;
using comfixture::ICounter;
using test_support::ScopedEnv;
using test_support::TempFolder;

const fs::path kFixture = fs::canonical(COM_FIXTURE_MODULE);
constexpr const char* kProgId = "Trust.Case";

bool isLoaded(const fs::path& module) {
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

std::string registryNaming(const fs::path& module) {
  return std::string("[") + kProgId + "]\nclsid=" + comfixture::kClsid.toString() +
         "\nmodule=" + module.string() + "\n";
}

// The description of the failure a call raised, checked to be 429; "" when it raised none.
std::string refusal(const std::function<void()>& call) {
  const std::optional<com::Failure> failure = test_support::failureOf(call);
  if (!failure) return "";
  EXPECT_EQ(failure->number(), 429) << failure->description();
  return failure->description();
}

void setMode(const fs::path& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;  // the umask does not count
}

void folder(const fs::path& path, mode_t mode) {
  fs::create_directories(path);
  setMode(path, mode);
}

void giveAway(const fs::path& path, uid_t owner) {
  ASSERT_EQ(::lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << path;
}

std::optional<uid_t> otherUser() {
  if (::geteuid() != 0) return std::nullopt;  // only root can give a file away
  const passwd* nobody = ::getpwnam("nobody");
  return nobody ? std::optional<uid_t>(nobody->pw_uid) : std::nullopt;
}

// One case: lays out folders, links and the file under the test's folder R. make(path) writes the
// file (a module or a registry) where the case wants it. Returns the path that names the file.
struct TrustCase {
  const char* name;
  std::function<fs::path(const fs::path& root, const std::function<void(const fs::path&)>& make)> layOut;
  std::string refused;  // the cause after "not trusted: ", R for the test's folder; "" when accepted
  bool needsOtherUser = false;
};

const std::vector<TrustCase>& trustCases() {
  using Make = std::function<void(const fs::path&)>;
  static const std::vector<TrustCase> cases{
      {"file writable by everyone",
       [](const fs::path& r, const Make& make) {
         folder(r / "a", 0755);
         make(r / "a" / "F");
         setMode(r / "a" / "F", 0666);
         return r / "a" / "F";
       },
       "file R/a/F is writable by everyone (mode 0666)"},
      {"file writable by its group",
       [](const fs::path& r, const Make& make) {
         folder(r / "a", 0755);
         make(r / "a" / "F");
         setMode(r / "a" / "F", 0664);
         return r / "a" / "F";
       },
       "file R/a/F is writable by its group (mode 0664)"},
      {"folder above writable by everyone",
       [](const fs::path& r, const Make& make) {
         folder(r / "a" / "b", 0755);
         setMode(r / "a", 0777);
         make(r / "a" / "b" / "F");
         return r / "a" / "b" / "F";
       },
       "folder R/a is writable by everyone (mode 0777)"},
      {"folder above writable by its group",
       [](const fs::path& r, const Make& make) {
         folder(r / "a" / "b", 0775);
         make(r / "a" / "b" / "F");
         return r / "a" / "b" / "F";
       },
       "folder R/a/b is writable by its group (mode 0775)"},
      // As /tmp: others may add entries but not remove or rename the folder below, which is checked.
      {"sticky folder writable by everyone above a private one",
       [](const fs::path& r, const Make& make) {
         folder(r / "tmp" / "mine", 0700);
         setMode(r / "tmp", 01777);
         make(r / "tmp" / "mine" / "F");
         return r / "tmp" / "mine" / "F";
       },
       ""},
      {"file of its own in a sticky folder writable by everyone",
       [](const fs::path& r, const Make& make) {
         folder(r / "tmp", 01777);
         make(r / "tmp" / "F");
         setMode(r / "tmp" / "F", 0600);
         return r / "tmp" / "F";
       },
       ""},
      {"link to a file writable by everyone",
       [](const fs::path& r, const Make& make) {
         folder(r / "a", 0755);
         make(r / "a" / "F");
         setMode(r / "a" / "F", 0666);
         fs::create_symlink(r / "a" / "F", r / "L");
         return r / "L";
       },
       "file R/a/F is writable by everyone (mode 0666)"},
      {"relative link into a folder writable by everyone",
       [](const fs::path& r, const Make& make) {
         folder(r / "open", 0777);
         make(r / "open" / "F");
         folder(r / "b", 0755);
         fs::create_symlink("../open/F", r / "b" / "L");
         return r / "b" / "L";
       },
       "folder R/open is writable by everyone (mode 0777)"},
      {"links through a sound path",
       [](const fs::path& r, const Make& make) {
         folder(r / "a", 0755);
         make(r / "a" / "F");
         folder(r / "b", 0755);
         fs::create_symlink("../a", r / "b" / "toA");
         fs::create_symlink("toA/F", r / "b" / "L");
         return r / "b" / "L";
       },
       ""},
      {"file owned by another user",
       [](const fs::path& r, const Make& make) {
         folder(r / "a", 0755);
         make(r / "a" / "F");
         giveAway(r / "a" / "F", *otherUser());
         return r / "a" / "F";
       },
       "file R/a/F is owned by nobody (uid NOBODY), neither root nor the user running this program", true},
      {"folder above owned by another user",
       [](const fs::path& r, const Make& make) {
         folder(r / "a", 0755);
         make(r / "a" / "F");
         giveAway(r / "a", *otherUser());
         return r / "a" / "F";
       },
       "folder R/a is owned by nobody (uid NOBODY), neither root nor the user running this program", true},
      // Its owner could point it elsewhere at any time.
      {"link owned by another user",
       [](const fs::path& r, const Make& make) {
         folder(r / "a", 0755);
         make(r / "a" / "F");
         fs::create_symlink(r / "a" / "F", r / "L");
         giveAway(r / "L", *otherUser());
         return r / "L";
       },
       "link R/L is owned by nobody (uid NOBODY), neither root nor the user running this program", true},
  };
  return cases;
}

// The case's cause with R and NOBODY filled in, after "not trusted: "; "" when it is accepted.
std::string expected(const std::string& refused, const fs::path& root) {
  if (refused.empty()) return "";
  std::string out = "not trusted: ";
  for (std::size_t at = 0; at < refused.size(); ++at) {
    if (refused.compare(at, 2, "R/") == 0) {
      out += root.string();
    } else if (refused.compare(at, 6, "NOBODY") == 0) {
      out += std::to_string(otherUser().value_or(0));
      at += 5;
    } else {
      out += refused[at];
    }
  }
  return out;
}

class TrustedFiles : public ::testing::TestWithParam<TrustCase> {
 protected:
  void SetUp() override {
    if (GetParam().needsOtherUser && !otherUser())
      GTEST_SKIP() << "needs a file of another user: only root can give one to user nobody, and this "
                      "test does not run as root";
  }
  void TearDown() override { EXPECT_EQ(com::unloadUnusedModules(), 0u); }
  TempFolder m_tmp;
};

TEST_P(TrustedFiles, ModuleIsLoadedOnlyWhenNoOneElseCouldHaveWrittenIt) {
  const TrustCase& c = GetParam();
  const fs::path module = c.layOut(m_tmp.path(), [](const fs::path& p) { fs::copy_file(kFixture, p); });
  const fs::path registry = m_tmp.path() / "registry";
  test_support::writeFile(registry, registryNaming(module));
  ScopedEnv env("MES_REGISTRY", registry.string());

  const std::string why = expected(c.refused, m_tmp.path());
  com::Ref<ICounter> counter;
  const std::string created = refusal([&] { counter = com::createInstance<ICounter>(kProgId); });
  if (why.empty()) {
    EXPECT_EQ(created, "");
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->Next(), 1);
    counter = nullptr;
  } else {
    EXPECT_EQ(created,
              std::string("cannot create \"") + kProgId + "\": module " + module.string() + ": " + why);
    EXPECT_EQ(refusal([&] { com::registerModule(module); }),
              "cannot register module " + module.string() + ": " + why);
    EXPECT_FALSE(isLoaded(module)) << "the module's code was run";
  }
}

TEST_P(TrustedFiles, RegistryIsReadOnlyWhenNoOneElseCouldHaveWrittenIt) {
  const TrustCase& c = GetParam();
  const fs::path registry =
      c.layOut(m_tmp.path(), [](const fs::path& p) { test_support::writeFile(p, registryNaming(kFixture)); });
  ScopedEnv env("MES_REGISTRY", registry.string());

  const std::string why = expected(c.refused, m_tmp.path());
  com::Ref<ICounter> counter;
  const std::string created = refusal([&] { counter = com::createInstance<ICounter>(kProgId); });
  if (why.empty()) {
    EXPECT_EQ(created, "");
    ASSERT_TRUE(counter);
    counter = nullptr;
  } else {
    EXPECT_EQ(created,
              std::string("cannot create \"") + kProgId + "\": registry " + registry.string() + ": " + why);
    EXPECT_EQ(refusal([&] { com::Registry{registry}; }), "registry " + registry.string() + ": " + why);
    // Nor is it written: the module's registration (mes-host register) is refused, the file kept.
    const std::string before = test_support::readFile(registry);
    EXPECT_EQ(refusal([&] { com::registerModule(kFixture); }),
              "cannot register module " + kFixture.string() +
                  ": DllRegisterServer failed: HRESULT 0x80020009 (failure 429: registry " +
                  registry.string() + ": " + why + ")");
    EXPECT_EQ(test_support::readFile(registry), before);
  }
}

std::string caseName(const ::testing::TestParamInfo<TrustCase>& info) {
  std::string name;
  bool upper = true;
  for (const char c : std::string(info.param.name)) {
    if (c == ' ') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

// gtest prints a case by its name in ctest's list.
void PrintTo(const TrustCase& c, std::ostream* out) {
  *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, TrustedFiles, ::testing::ValuesIn(trustCases()), caseName);

}  // namespace
