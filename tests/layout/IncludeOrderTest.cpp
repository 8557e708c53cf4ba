#include <gtest/gtest.h>

#include "FileText.h"
#include "IncludeOrder.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

using test_support::readFile;

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(IncludeOrder, TheTreeFollowsTheOrderDesignDeclares) {
  const fs::path root = MES_SOURCE_DIR;
  const std::vector<layout::DeclaredFolder> folders =
      layout::readIncludeOrder(readFile(root / "docs/DESIGN.md"));
  ASSERT_GE(folders.size(), 10u) << "docs/DESIGN.md holds no include order table";
  EXPECT_EQ(joined(layout::declarationFaults(folders)), "");
  EXPECT_EQ(joined(layout::includeFaults(root, folders)), "");
}

// A small tree of two folders, "low" below "high", in a temporary folder.
class IncludeOrderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    write("lib/low/include/low/Low.h", "#pragma once\n");
    write("lib/low/Low.cpp", "#include \"low/Low.h\"\n#include <vector>\n");
    write("lib/high/include/high/High.h", "#pragma once\n#include \"low/Low.h\"\n");
    write("lib/high/High.cpp", "#include \"high/High.h\"\n#include \"Local.h\"\n");
  }
  void write(const std::string& name, const std::string& text) {
    fs::create_directories((m_root / name).parent_path());
    test_support::writeFile(m_root / name, text);
  }
  static std::vector<layout::DeclaredFolder> declared(const std::string& lowMayInclude) {
    return layout::readIncludeOrder(
        "# Design\n\n<!-- include order -->\n| folder | job | may include |\n|---|---|---|\n"
        "| `lib/low` | the floor | " +
        lowMayInclude + " |\n| `lib/high` | above it | `lib/low` |\n\nAfter the table.\n");
  }

  const test_support::TempFolder m_folder;
  const fs::path m_root = m_folder.path();
};

TEST_F(IncludeOrderFixture, AnIncludeUpwardsIsNamedWithItsFileAndLine) {
  EXPECT_EQ(joined(layout::includeFaults(m_root, declared(""))), "");
  write("lib/low/Low.cpp", "#include \"low/Low.h\"\n#include \"high/High.h\"\n");
  EXPECT_EQ(joined(layout::includeFaults(m_root, declared(""))),
            "lib/low/Low.cpp:2: includes high/High.h of lib/high, which lib/low may not include\n");
}

TEST_F(IncludeOrderFixture, ADeclarationThatClosesACircleIsRefused) {
  EXPECT_EQ(joined(layout::declarationFaults(declared(""))), "");
  EXPECT_EQ(joined(layout::declarationFaults(declared("`lib/high`"))),
            "a circle: lib/low -> lib/high -> lib/low\n");
  EXPECT_EQ(joined(layout::declarationFaults(declared("`lib/nowhere`"))),
            "lib/low may include lib/nowhere, which no row declares\n");
}

TEST_F(IncludeOrderFixture, ASourceOutsideEveryDeclaredFolderIsNamed) {
  write("lib/stray/Stray.cpp", "int stray;\n");
  EXPECT_EQ(joined(layout::includeFaults(m_root, declared(""))),
            "lib/stray/Stray.cpp: lies in no folder of the include order\n");
}

}  // namespace
