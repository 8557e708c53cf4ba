// The cancel-scrap dialog as mes-host shows it: a dump of the real window compared with the
// dialog's control table (names, kinds, containers, twips geometry, captions, tags, read-only).
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <string>

#include "SystemSite.h"

using system_test::SystemSite;

namespace {

struct Expected {
  std::string name;
  std::string kind;
  std::string parent;  // "" for the window itself
  int left, top, width, height;
  std::string text;
  std::string tag;
  bool readOnly = false;
  bool autoSize = false;  // an auto-sized label: its size follows its text
};

// Every place and size of the table is a whole number of pixels (15 twips each), so the dump gives
// them back exactly. With language 0 the dialog shows its built-in Chinese captions.
const std::vector<Expected> ControlTable = {
    {"fraLotBasic", "Frame", "", 120, 0, 11220, 3330, "Frame1", ""},
    {"fraReason", "Frame", "", 120, 3360, 8325, 1665, "", ""},
    {"lblReasonCode", "Label", "fraReason", 285, 240, 810, 180, "原因代码: ", "ReasonCode", false, true},
    {"cboReasonCode", "ComboBox", "fraReason", 1185, 180, 3255, 300, "", ""},
    {"cmdReasonCode", "CommandButton", "fraReason", 4470, 165, 450, 315, "...", ""},
    {"lblChinaDesc", "Label", "fraReason", 285, 540, 765, 180, "中文说明:", "ChinaDesc", false, true},
    {"txtChinaDesc", "TextBox", "fraReason", 1185, 480, 5475, 300, "", "", true},
    {"lblEngDesc", "Label", "fraReason", 285, 855, 765, 180, "英文说明:", "EngDesc", false, true},
    {"txtEngDesc", "TextBox", "fraReason", 1185, 795, 5475, 300, "", "", true},
    {"lblComments", "Label", "fraReason", 285, 1170, 765, 180, "备注说明:", "Comments", false, true},
    {"txtComments", "TextBox", "fraReason", 1185, 1110, 7020, 510, "", ""},
    {"fraAction", "Frame", "", 8520, 4080, 2955, 975, "", ""},
    {"cmdLanguage", "CommandButton", "fraAction", 105, 255, 735, 615, "English", "ChangeLanguage"},
    {"cmdOK", "CommandButton", "fraAction", 1275, 255, 735, 615, "确定", "OK"},
    {"cmdCancel", "CommandButton", "fraAction", 2115, 255, 735, 615, "取消", "Cancel"},
    {"stbMain", "StatusBar", "", 0, 5145, 11505, 375, "", ""},
};

TEST(DialogLayout, DumpMatchesTheControlTable) {
  SystemSite site;
  const auto run = site.run({"LOT-A001"}, "dump layout\nclick cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  QFile file(QString::fromStdString((site.shotsDir() / "layout.json").string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(root["window"].toString(), "frmMain");
  EXPECT_EQ(root["caption"].toString(), "OV_CancelScrap");
  EXPECT_EQ(root["width"].toInt(), 11505);
  EXPECT_EQ(root["height"].toInt(), 5520);

  std::map<std::string, QJsonObject> dumped;
  for (const auto& value : root["controls"].toArray()) {
    const QJsonObject control = value.toObject();
    dumped[control["name"].toString().toStdString()] = control;
  }

  for (const Expected& e : ControlTable) {
    SCOPED_TRACE(e.name);
    ASSERT_EQ(dumped.count(e.name), 1u);
    const QJsonObject& c = dumped.at(e.name);
    EXPECT_EQ(c["kind"].toString().toStdString(), e.kind);
    EXPECT_EQ(c["parent"].toString().toStdString(), e.parent);
    EXPECT_EQ(c["left"].toInt(), e.left);
    EXPECT_EQ(c["top"].toInt(), e.top);
    if (e.autoSize) {
      // Sized to its caption in the font on screen; it must still end before the box beside it.
      EXPECT_GT(c["width"].toInt(), 0);
      EXPECT_LT(c["left"].toInt() + c["width"].toInt(), 1185);
    } else {
      EXPECT_EQ(c["width"].toInt(), e.width);
      EXPECT_EQ(c["height"].toInt(), e.height);
    }
    EXPECT_EQ(c["text"].toString().toStdString(), e.text);
    EXPECT_EQ(c["tag"].toString().toStdString(), e.tag);
    EXPECT_EQ(c["readOnly"].toBool(), e.readOnly);
    EXPECT_TRUE(c["visible"].toBool());
  }
  EXPECT_TRUE(dumped.at("cmdOK")["graphical"].toBool());
  EXPECT_TRUE(dumped.at("cmdCancel")["graphical"].toBool());
  EXPECT_FALSE(dumped.at("cmdLanguage")["graphical"].toBool());
  EXPECT_FALSE(dumped.at("cmdReasonCode")["graphical"].toBool());
  EXPECT_TRUE(dumped.at("txtComments")["multiLine"].toBool());
  EXPECT_EQ(dumped.at("txtComments")["maxLength"].toInt(), 255);
  // The dialog is in the family for simplified Chinese that the host makes the application's
  // default font (the one scripts/setup installs), set by the time the rule builds the dialog.
  const QJsonArray families = root["font"].toObject()["families"].toArray();
  ASSERT_FALSE(families.isEmpty());
  EXPECT_EQ(families.first().toString().toStdString(), "WenQuanYi Micro Hei")
      << QJsonDocument(families).toJson().toStdString();
}

}  // namespace
