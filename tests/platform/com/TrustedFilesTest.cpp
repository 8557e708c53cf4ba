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

void giveAway(const fs::path& path, uid_t owner) {
  ASSERT_EQ(::lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << path;
}

std::optional<uid_t> otherUser() {
  if (::geteuid() != 0) return std::nullopt;  // only root can give a file away
  const passwd* nobody = ::getpwnam("nobody");
  return nobody ? std::optional<uid_t>(nobody->pw_uid) : std::nullopt;
}

// One case, laid out under the test's folder R: folders made and given their modes in order (the
// umask does not count), the file (a module or a registry) made at `file`, links made, one part
// given to another user; `named` is the path that names the file, the file itself or a link.
struct TrustCase {
  const char* name;
  std::vector<std::pair<const char*, mode_t>> folders;
  const char* file;
  mode_t fileMode;                                         // 0: as made
  std::vector<std::pair<const char*, const char*>> links;  // link, what it leads to (R/: absolute)
  const char* named;
  const char* givenAway;  // a part owned by user nobody (needs root), or nullptr
  std::string refused;    // the cause after "not trusted: ", R for the test's folder; "" when accepted
};

const std::vector<TrustCase>& trustCases() {
  // clang-format off
  static const std::vector<TrustCase> cases{
      {"file writable by everyone", {{"a", 0755}}, "a/F", 0666, {}, "a/F", nullptr,
       "file R/a/F is writable by everyone (mode 0666)"},
      {"file writable by its group", {{"a", 0755}}, "a/F", 0664, {}, "a/F", nullptr,
       "file R/a/F is writable by its group (mode 0664)"},
      {"folder above writable by everyone", {{"a", 0777}, {"a/b", 0755}}, "a/b/F", 0, {}, "a/b/F", nullptr,
       "folder R/a is writable by everyone (mode 0777)"},
      {"folder above writable by its group", {{"a", 0755}, {"a/b", 0775}}, "a/b/F", 0, {}, "a/b/F", nullptr,
       "folder R/a/b is writable by its group (mode 0775)"},
      // As /tmp: others may add entries but not remove or rename the one below, which is checked.
      {"sticky folder writable by everyone above a private one", {{"tmp", 01777}, {"tmp/mine", 0700}},
       "tmp/mine/F", 0, {}, "tmp/mine/F", nullptr, ""},
      {"file of its own in a sticky folder writable by everyone", {{"tmp", 01777}},
       "tmp/F", 0600, {}, "tmp/F", nullptr, ""},
      {"link to a file writable by everyone", {{"a", 0755}}, "a/F", 0666, {{"L", "R/a/F"}}, "L", nullptr,
       "file R/a/F is writable by everyone (mode 0666)"},
      {"relative link into a folder writable by everyone", {{"open", 0777}, {"b", 0755}}, "open/F", 0,
       {{"b/L", "../open/F"}}, "b/L", nullptr, "folder R/open is writable by everyone (mode 0777)"},
      {"links through a sound path", {{"a", 0755}, {"b", 0755}}, "a/F", 0,
       {{"b/toA", "../a"}, {"b/L", "toA/F"}}, "b/L", nullptr, ""},
      {"file owned by another user", {{"a", 0755}}, "a/F", 0, {}, "a/F", "a/F",
       "file R/a/F is owned by nobody (uid NOBODY), neither root nor the user running this program"},
      {"folder above owned by another user", {{"a", 0755}}, "a/F", 0, {}, "a/F", "a",
       "folder R/a is owned by nobody (uid NOBODY), neither root nor the user running this program"},
      // Its owner could point it elsewhere at any time.
      {"link owned by another user", {{"a", 0755}}, "a/F", 0, {{"L", "a/F"}}, "L", "L",
       "link R/L is owned by nobody (uid NOBODY), neither root nor the user running this program"},
  };
  // clang-format on
  return cases;
}

// Lays the case out under root, make(path) writing the file; returns the path that names it.
fs::path layOut(const TrustCase& c, const fs::path& root, const std::function<void(const fs::path&)>& make) {
  for (const auto& [folder, mode] : c.folders) {
    fs::create_directories(root / folder);
    setMode(root / folder, mode);
  }
  make(root / c.file);
  if (c.fileMode) setMode(root / c.file, c.fileMode);
  for (const auto& [link, target] : c.links) {
    const std::string to(target);  // "R/..." leads to an absolute path
    fs::create_symlink(to.starts_with("R/") ? root / to.substr(2) : fs::path(to), root / link);
  }
  if (c.givenAway) giveAway(root / c.givenAway, *otherUser());
  return root / c.named;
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
    if (GetParam().givenAway && !otherUser())
      GTEST_SKIP() << "needs a file of another user: only root can give one to user nobody, and this "
                      "test does not run as root";
  }
  void TearDown() override { EXPECT_EQ(com::unloadUnusedModules(), 0u); }

  // Creates the class through the registry MES_REGISTRY names: "" when an object that works came
  // of it, else the refusal.
  static std::string created() {
    com::Ref<ICounter> counter;
    const std::string refused = refusal([&] { counter = com::createInstance<ICounter>(kProgId); });
    if (refused.empty()) {
      EXPECT_TRUE(counter && counter->Next() == 1);
    }
    return refused;
  }
  std::string why() const { return expected(GetParam().refused, m_tmp.path()); }

  TempFolder m_tmp;
};

TEST_P(TrustedFiles, ModuleIsLoadedOnlyWhenNoOneElseCouldHaveWrittenIt) {
  const fs::path module =
      layOut(GetParam(), m_tmp.path(), [](const fs::path& p) { fs::copy_file(kFixture, p); });
  const fs::path registry = m_tmp.path() / "registry";
  test_support::writeFile(registry, registryNaming(module));
  ScopedEnv env("MES_REGISTRY", registry.string());
  if (why().empty()) {
    EXPECT_EQ(created(), "");
    return;
  }
  EXPECT_EQ(created(),
            std::string("cannot create \"") + kProgId + "\": module " + module.string() + ": " + why());
  EXPECT_EQ(refusal([&] { com::registerModule(module); }),
            "cannot register module " + module.string() + ": " + why());
  EXPECT_FALSE(isLoaded(module)) << "the module's code was run";
}

TEST_P(TrustedFiles, RegistryIsReadOnlyWhenNoOneElseCouldHaveWrittenIt) {
  const fs::path registry = layOut(GetParam(), m_tmp.path(), [](const fs::path& p) {
    test_support::writeFile(p, registryNaming(kFixture));
  });
  ScopedEnv env("MES_REGISTRY", registry.string());
  if (why().empty()) {
    EXPECT_EQ(created(), "");
    return;
  }
  EXPECT_EQ(created(),
            std::string("cannot create \"") + kProgId + "\": registry " + registry.string() + ": " + why());
  EXPECT_EQ(refusal([&] { com::Registry{registry}; }), "registry " + registry.string() + ": " + why());
  // Nor is it written: the module's registration (mes-host register) is refused, the file kept.
  const std::string before = test_support::readFile(registry);
  EXPECT_EQ(refusal([&] { com::registerModule(kFixture); }),
            "cannot register module " + kFixture.string() +
                ": DllRegisterServer failed: HRESULT 0x80020009 (failure 429: registry " + registry.string() +
                ": " + why() + ")");
  EXPECT_EQ(test_support::readFile(registry), before);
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
