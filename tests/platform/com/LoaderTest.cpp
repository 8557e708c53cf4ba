// Creating objects by ProgID: built-in classes, and a real plug-in module registered into a
// temporary registry, with every way creation can fail.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>

#include "ScopedEnv.h"
#include "TempFolder.h"
#include "TestObjects.h"
#include "WorkingFolder.h"
#include "com/Loader.h"
#include "fixture/FixtureClass.h"

namespace {

namespace fs = std::filesystem;
using com::Ref;
using comfixture::ICounter;
using test_support::ScopedEnv;
using test_support::TempFolder;

// The canonical path is absolute and free of links, so it can be compared directly with registry
// entries and message texts. It is computed before main, where a missing module file ends the
// program.
const fs::path kFixture = fs::canonical(COM_FIXTURE_MODULE);
const fs::path kNoFactory = fs::canonical(COM_NOFACTORY_MODULE);

// RTLD_NOLOAD only asks whether the module is already resident and never loads it. A successful
// answer adds a reference, which must be given back or the check itself would keep the module
// loaded.
bool isLoaded(const fs::path& module) {
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

// The LoadError a call raises, checked to be failure 429.
std::string loadErrorText(const std::function<void()>& body) {
  // The fallback text matches no expected message, so a call that raises nothing shows up as a
  // mismatch in the caller.
  try {
    body();
  } catch (const com::LoadError& e) {
    EXPECT_EQ(e.number(), 429);
    return e.description();
  }
  return "(no LoadError)";
}

// Gives each test its own registry file by pointing MES_REGISTRY into a temporary folder. After
// each test no object may be left over and no module may stay loaded.
class LoaderTest : public ::testing::Test {
 protected:
  // m_tmp is declared before m_registryEnv, so the folder exists when its path goes into the
  // environment, and it outlives the variable's setting.
  LoaderTest() : m_registryEnv("MES_REGISTRY", (m_tmp.path() / "registry").c_str()) {}
  void SetUp() override { m_liveBefore = com::liveObjects(); }
  void TearDown() override {
    EXPECT_EQ(com::liveObjects(), m_liveBefore) << "an object outlived its references";
    // unloadUnusedModules returns how many modules are still loaded, not how many it unloaded.
    // Zero is therefore the clean result.
    EXPECT_EQ(com::unloadUnusedModules(), 0u);
  }

  const fs::path& tmp() const { return m_tmp.path(); }
  fs::path registryPath() const { return m_tmp.path() / "registry"; }
  // Writes the entry directly, without running the module's own registration. Tests can thus enter
  // paths and classes that registration would not produce.
  void enter(const std::string& progId, const com::Guid& clsid, const fs::path& module) {
    com::Registry(registryPath()).registerClass({progId, clsid, module, std::nullopt, ""});
  }

 private:
  TempFolder m_tmp;
  ScopedEnv m_registryEnv;
  std::int64_t m_liveBefore = 0;
};

// Follows one module through its whole life: registered, loaded on first creation, held by objects
// and then by a lock, unloaded and unregistered. The order matters, as each unload check depends
// on what the steps before it still hold.
TEST_F(LoaderTest, ModuleRegistersCreatesAndUnloadsWhenUnused) {
  com::registerModule(kFixture);
  // A default Registry reads the file named by MES_REGISTRY, the same one the module wrote to.
  const auto entry = com::Registry().findProgId(comfixture::kProgId);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->clsid, comfixture::kClsid);
  EXPECT_EQ(entry->modulePath, kFixture);  // written by the module itself

  Ref<ICounter> counter = com::createInstance<ICounter>(comfixture::kProgId);
  EXPECT_EQ(counter->Next(), 1);
  EXPECT_EQ(counter->Next(), 2);
  // Creates through IUnknown and then asks for ICounter, the longer way to the same interface.
  Ref<ICounter> second = com::cast<ICounter>(com::createInstance(comfixture::kProgId, com::IUnknown::iid));
  EXPECT_EQ(second->Next(), 1);  // a new object, from the same loaded module

  // Live objects keep the module loaded.
  EXPECT_EQ(com::unloadUnusedModules(), 1u);
  EXPECT_TRUE(isLoaded(kFixture));
  // One of the two objects is gone, but counter still pins the module. Its next value of 3 shows
  // that the attempt to unload left it and its state intact.
  second = nullptr;
  EXPECT_EQ(com::unloadUnusedModules(), 1u);
  EXPECT_EQ(counter->Next(), 3);

  // So does a server lock, after the last object is gone.
  counter->LockModule(true);
  counter = nullptr;
  EXPECT_EQ(com::unloadUnusedModules(), 1u);
  EXPECT_TRUE(isLoaded(kFixture));

  // The lock belongs to the module, not to the object that set it. A new object is needed only to
  // reach LockModule, and it must be released as well before the count can fall to zero.
  counter = com::createInstance<ICounter>(comfixture::kProgId);
  counter->LockModule(false);
  counter = nullptr;
  EXPECT_EQ(com::unloadUnusedModules(), 0u);
  // Asks the dynamic loader itself, so a module merely forgotten by the bookkeeping would still be
  // noticed.
  EXPECT_FALSE(isLoaded(kFixture));

  com::unregisterModule(kFixture);
  EXPECT_FALSE(com::Registry().findProgId(comfixture::kProgId));
}

// Each entry gets one step further than the one before: no registry entry, no file, not an ELF
// file, no factory export, class refused by the factory, and finally an object without the asked
// interface. The message must name the step that failed.
TEST_F(LoaderTest, EachCreationFailureNamesProgIdModuleAndCause) {
  const fs::path missing = tmp() / "missing.so";
  const fs::path text = tmp() / "text.so";
  // The text is 13 bytes long with its line break, which is the size the expected message quotes.
  std::ofstream(text) << "not a module\n";
  const com::Guid unserved = com::Guid::of("{A1B2C3D4-00FF-4F00-8000-00000000C0DE}");
  enter("Missing.Module", unserved, missing);
  enter("Text.Module", com::Guid::of("{A1B2C3D4-00FE-4F00-8000-00000000C0DE}"), text);
  enter("No.Factory", com::Guid::of("{A1B2C3D4-00FD-4F00-8000-00000000C0DE}"), kNoFactory);
  // The module is sound but does not serve this class id, so the refusal comes from its factory as
  // 0x80040111.
  enter("Unserved.Class", com::Guid::of("{A1B2C3D4-00FC-4F00-8000-00000000C0DE}"), kFixture);
  enter(comfixture::kProgId, comfixture::kClsid, kFixture);

  struct Case {
    const char* progId;
    com::Guid iid;
    std::string message;
  };
  const Case cases[] = {
      {"Nobody.Home", ICounter::iid,
       "cannot create \"Nobody.Home\": unknown ProgID (registry " + registryPath().string() + ")"},
      {"Missing.Module", ICounter::iid,
       "cannot create \"Missing.Module\": module " + missing.string() + ": module file missing"},
      {"Text.Module", ICounter::iid,
       "cannot create \"Text.Module\": module " + text.string() +
           ": not loadable: not an ELF file (13 bytes, shorter than an ELF header)"},
      {"No.Factory", ICounter::iid,
       "cannot create \"No.Factory\": module " + kNoFactory.string() +
           ": export \"DllGetClassObject\" missing"},
      {"Unserved.Class", ICounter::iid,
       "cannot create \"Unserved.Class\": module " + kFixture.string() +
           ": the module's factory refused the class {A1B2C3D4-00FC-4F00-8000-00000000C0DE}: HRESULT "
           "0x80040111"},
      {comfixture::kProgId, comfixture::INotOffered::iid,
       "cannot create \"ComFixture.Counter\": module " + kFixture.string() +
           ": object does not offer the interface {A1B2C3D4-0002-4F00-8000-00000000C0DE}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loadErrorText([&] { com::createInstance(c.progId, c.iid); }), c.message);
  }
  // Finding the export missing requires loading the module, so the failure path has to unload it
  // again.
  EXPECT_FALSE(isLoaded(kNoFactory)) << "an unusable module stayed loaded";
}

// A copy of the fixture module cut after its first size bytes.
fs::path truncatedCopy(const fs::path& folder, std::size_t size) {
  // The size is part of the name, so each cut has a path of its own and the loader cannot mistake
  // one for another.
  const fs::path copy = folder / ("cut-" + std::to_string(size) + ".so");
  std::ifstream in(kFixture, std::ios::binary);
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // Writes only the bytes actually read. The temporary stream closes here, so the copy is complete
  // when its path is returned.
  std::ofstream(copy, std::ios::binary).write(bytes.data(), in.gcount());
  return copy;
}

TEST_F(LoaderTest, DamagedOrForeignModuleFilesAreRefusedBeforeLoading) {
  // The dynamic loader maps segments past the end of a cut file, and touching them is SIGBUS.
  const std::size_t fullSize = fs::file_size(kFixture);
  // The sizes range from an empty file, through less than a 64-byte ELF header and exactly one
  // header, to a file lacking just its last byte.
  std::vector<std::size_t> sizes{0, 40, 64, 1000, 4096, 20000, 200000, fullSize - 1};
  // A size at or above the real one would copy the module whole, and a whole module is not
  // refused.
  std::erase_if(sizes, [&](std::size_t n) { return n >= fullSize; });
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const fs::path cut = truncatedCopy(tmp(), size);
    const std::string registering = loadErrorText([&] { com::registerModule(cut); });
    // rfind with position 0 tests for a prefix. The reason after it depends on where the cut
    // falls, so it is not compared.
    EXPECT_EQ(registering.rfind("cannot register module " + cut.string() + ": not loadable: ", 0), 0u)
        << registering;
    const com::Guid clsid = com::Guid::of("{A1B2C3D4-00E0-4F00-8000-00000000C0DE}");
    // The ProgID is entered again in every round, and the message checked next must name the
    // current copy, so the new entry has to replace the old one.
    enter("Cut.Module", clsid, cut);
    const std::string create = loadErrorText([&] { com::createInstance<ICounter>("Cut.Module"); });
    EXPECT_EQ(create.rfind("cannot create \"Cut.Module\": module " + cut.string() + ": not loadable: ", 0),
              0u)
        << create;
    EXPECT_FALSE(isLoaded(cut));
  }

  // An ELF file that is no shared object: the test program itself.
  const fs::path program = fs::canonical("/proc/self/exe");
  EXPECT_EQ(
      loadErrorText([&] { com::registerModule(program); }),
      "cannot register module " + program.string() + ": not loadable: an ELF program, not a shared object");
  EXPECT_EQ(loadErrorText([&] { com::registerModule(tmp()); }),
            "cannot register module " + tmp().string() + ": not loadable: is a folder");
}

// Relative paths must be refused for their form, not because nothing is found there. From the
// working folder sub, "x.so" and "./x.so" reach one real copy and "../x.so" the other, while
// "sub/x.so" would fit relative to the registry's folder.
TEST_F(LoaderTest, RelativeModulePathsAreNeverLoaded) {
  // A registry written by hand: registration itself refuses to write such a path.
  fs::create_directories(tmp() / "sub");
  fs::copy_file(kFixture, tmp() / "sub" / "x.so");
  fs::copy_file(kFixture, tmp() / "x.so");
  const comtest::WorkingFolder cwd(tmp() / "sub");
  for (const std::string module : {"./x.so", "x.so", "sub/x.so", "../x.so"}) {
    SCOPED_TRACE(module);
    // Opening the stream truncates the file, so each round has a registry with just this one
    // entry.
    std::ofstream(registryPath()) << "[Relative.Module]\nclsid=" << comfixture::kClsid.toString()
                                  << "\nmodule=" << module << "\n";
    EXPECT_EQ(loadErrorText([] { com::createInstance<ICounter>("Relative.Module"); }),
              "cannot create \"Relative.Module\": module " + module + ": module path is not absolute");
    EXPECT_EQ(loadErrorText([&] { com::registerModule(module); }),
              "cannot register module " + module + ": module path is not absolute");
  }
  // Both copies are checked, since a path could have been resolved against either folder.
  EXPECT_FALSE(isLoaded(tmp() / "x.so"));
  EXPECT_FALSE(isLoaded(tmp() / "sub" / "x.so"));
}

// Registration runs the module's own DllRegisterServer, so its failures come back as an HRESULT.
// The module without a factory gets that far, because registering does not need the factory.
TEST_F(LoaderTest, RegistrationFailuresNameModuleAndCode) {
  EXPECT_EQ(
      loadErrorText([&] { com::registerModule(kNoFactory); }),
      "cannot register module " + kNoFactory.string() + ": DllRegisterServer failed: HRESULT 0x80040201");
  const fs::path missing = tmp() / "gone.so";
  EXPECT_EQ(loadErrorText([&] { com::unregisterModule(missing); }),
            "cannot unregister module " + missing.string() + ": module file missing");

  // The module's own failure comes back with its number and text: here the registry cannot be
  // written because its folder would have to be made under a plain file.
  std::ofstream(tmp() / "plain") << "x";
  const fs::path unwritable = tmp() / "plain" / "registry";
  // Covers the fixture's setting for the rest of this test. The module reads the variable too,
  // which is how its write ends up at the impossible path.
  ScopedEnv env("MES_REGISTRY", unwritable.c_str());
  const std::string message = loadErrorText([&] { com::registerModule(kFixture); });
  // 0x80020009 is DISP_E_EXCEPTION, the code that comes with error info, and the brackets hold
  // that info: failure 75 and its text. The expected part stops where the cause begins; after that
  // only the closing bracket is checked.
  const std::string expected = "cannot register module " + kFixture.string() +
                               ": DllRegisterServer failed: HRESULT 0x80020009 (failure 75: registry " +
                               unwritable.string() + ": ";
  EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
  EXPECT_EQ(message.back(), ')') << message;
}

// A built-in class wins over a registry entry of the same name, whatever the case of the ProgID
// and even when a Registry is passed explicitly. The fixture module staying unloaded proves that
// the entry was not used.
TEST_F(LoaderTest, BuiltinClassesComeFirstAndYieldTheAskedInterface) {
  enter("Host.Thing", comfixture::kClsid, kFixture);  // shadowed while the built-in exists
  com::registerBuiltinClass("Host.Thing",
                            [] { return com::query<com::IUnknown>(com::make<comtest::AlphaBeta>()); });

  // IBeta is not the first base of the object: the pointer must still be a proper IBeta.
  Ref<comtest::IBeta> beta = com::createInstance<comtest::IBeta>("host.thing");
  EXPECT_EQ(beta->Beta(), 2);
  Ref<comtest::IAlpha> alpha =
      com::createInstance<comtest::IAlpha>("Host.Thing", com::Registry(registryPath()));
  EXPECT_EQ(alpha->Alpha(), 1);
  EXPECT_FALSE(isLoaded(kFixture));

  EXPECT_EQ(loadErrorText([] { com::createInstance<comtest::IGamma>("Host.Thing"); }),
            "cannot create \"Host.Thing\": built-in class: object does not offer the interface " +
                comtest::IGamma::iid.toString());

  // Removing the built-in uncovers the registry entry without registering anything again, and the
  // same ProgID now yields a fixture object.
  com::unregisterBuiltinClass("Host.Thing");
  Ref<ICounter> counter = com::createInstance<ICounter>("Host.Thing");  // now from the registry
  EXPECT_EQ(counter->Next(), 1);
}

// A failure inside a factory must not reach the caller with its own number. It becomes a 429 whose
// text carries the original number and description, and an empty reference is reported as a
// failure too.
TEST_F(LoaderTest, BuiltinFactoryFailuresBecomeLoadErrors) {
  // The return type is spelled out because the body only raises and has no Ref from which it could
  // be deduced.
  com::registerBuiltinClass("Host.Throws", []() -> Ref<com::IUnknown> { com::raise(94); });
  com::registerBuiltinClass("Host.Nothing", [] { return Ref<com::IUnknown>(); });
  EXPECT_EQ(
      loadErrorText([] { com::createInstance<comtest::IAlpha>("Host.Throws"); }),
      "cannot create \"Host.Throws\": built-in class: creation failed (failure 94: Invalid use of Null)");
  EXPECT_EQ(loadErrorText([] { com::createInstance<comtest::IAlpha>("Host.Nothing"); }),
            "cannot create \"Host.Nothing\": built-in class: the factory made no object");
  // Built-in classes are not kept in the temporary registry file, so they do not vanish with it
  // and the test removes them itself.
  com::unregisterBuiltinClass("Host.Throws");
  com::unregisterBuiltinClass("Host.Nothing");
}

// A registry that cannot be parsed fails every lookup, even of a name that has nothing to do with
// the bad line. The message gives the file and line instead of claiming an unknown ProgID.
TEST_F(LoaderTest, MalformedRegistryIsALoadError) {
  std::ofstream(registryPath()) << "[Broken\n";
  EXPECT_EQ(loadErrorText([] { com::createInstance<ICounter>("Any.Thing"); }),
            "cannot create \"Any.Thing\": registry " + registryPath().string() +
                ": line 1: section header without closing ']'");
}

}  // namespace
