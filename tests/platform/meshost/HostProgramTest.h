// The fixture of the tests that run mes-host as a program: a temporary folder holding a demo site
// database (site.db, made by `mes-host init --demo`) and a registry file with the fixture rule
// plug-in, and the environment that names them (windows offscreen). The site is an SQLite file on
// purpose: these tests copy, damage and lock the file itself, and read it with the sqlite3 client.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include <filesystem>
#include <map>
#include <string>

#include "HostProgram.h"
#include "TempFolder.h"

namespace meshost_test {

using test_support::ProgramRun;

class HostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_env = {{"MES_DATABASE", "sqlite:" + site().string()},
             {"MES_REGISTRY", (m_dir / "registry").string()},
             {"QT_QPA_PLATFORM", "offscreen"}};
    const ProgramRun init = host({"init", "--demo"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    const ProgramRun reg = host({"register", FIXTURE_RULE_MODULE});
    ASSERT_EQ(reg.exitCode, 0) << reg.err;
  }

  std::filesystem::path site() const { return m_dir / "site.db"; }

  // Runs mes-host with args in the folder; env comes before the fixture's environment.
  ProgramRun host(const QStringList& args, std::map<std::string, std::string> env = {}) {
    for (const auto& [k, v] : m_env) env.emplace(k, v);
    return test_support::runProgram(MES_HOST_PROGRAM, args, m_dir.path(), {env.begin(), env.end()});
  }

  test_support::TempFolder m_dir;
  std::map<std::string, std::string> m_env;
};

}  // namespace meshost_test
