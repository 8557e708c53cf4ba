// GetHomePath on the host's real INI file: RootPath, Environment and "\" joined as they are.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <vector>

#include "com/ComObject.h"
#include "hostobjects/IniFile.h"
#include "module/ModuleReferences.h"
#include "rule/RuleInstance.h"

namespace {

com::Ref<meshost::IniFile> iniWith(const QTemporaryDir& dir, const std::string& hostSection) {
  const std::string path = dir.filePath("host.ini").toStdString();
  std::ofstream(path) << "[Host]\n" << hostSection;
  return meshost::IniFile::open(path);
}

TEST(HomePath, IsRootPathThenEnvironmentThenABackslash) {
  struct Case {
    const char* hostSection;
    const char* home;
  };
  const Case cases[] = {
      {"RootPath=/srv/mes/\nEnvironment=TEST\n", "/srv/mes/TEST\\"},
      {"RootPath=C:\\MES\\\nEnvironment=PROD\n", "C:\\MES\\PROD\\"},
      {"RootPath=/srv/mes\nEnvironment=test\n", "/srv/mestest\\"},  // no separator is added
      {"RootPath=/srv/mes/\n", "/srv/mes/\\"},
      {"", "\\"},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostSection);
    gIniFile = iniWith(dir, c.hostSection);
    EXPECT_EQ(GetHomePath(), c.home);
  }
  gIniFile = nullptr;
}

// The real INI file, noting which of its two folder values is read when. The order cannot be seen
// on the real reader alone; every answer is the real reader's.
class ReadOrderOfIni final : public com::ComObject<host::IniReader> {
 public:
  explicit ReadOrderOfIni(com::Ref<host::IniReader> real) : m_real(std::move(real)) {}
  std::vector<std::string> reads;
  std::string RootPath() override {
    reads.push_back("RootPath");
    return m_real->RootPath();
  }
  std::string Environment() override {
    reads.push_back("Environment");
    return m_real->Environment();
  }
  std::string ReadValue(const std::string& section, const std::string& key) override {
    return m_real->ReadValue(section, key);
  }
  bool WriteValue(const std::string& section, const std::string& key, const std::string& value) override {
    return m_real->WriteValue(section, key, value);
  }

 private:
  com::Ref<host::IniReader> m_real;
};

TEST(HomePath, ReadsRootPathBeforeEnvironment) {
  QTemporaryDir dir;
  auto order = com::make<ReadOrderOfIni>(iniWith(dir, "RootPath=/srv/mes/\nEnvironment=TEST\n"));
  gIniFile = order;
  EXPECT_EQ(GetHomePath(), "/srv/mes/TEST\\");
  EXPECT_EQ(order->reads, (std::vector<std::string>{"RootPath", "Environment"}));
  gIniFile = nullptr;
}

}  // namespace
