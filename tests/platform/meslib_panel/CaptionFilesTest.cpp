// The two shipped caption files against the windows they serve: every tag has a text in both,
// the dialog's texts are the agreed ones, and the texts fit their controls.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <filesystem>
#include <string>
#include <vector>

#include "TestForm.h"
#include "host/BasicInfo.h"
#include "host/CaptionTranslator.h"
#include "meslib/MesLibrary.h"
#include "toolkit/Control.h"
#include "toolkit/IForm.h"
#include "toolkit/Twips.h"

namespace panel_test {
namespace {

namespace fs = std::filesystem;
using Kind = ControlSpec::Kind;

const fs::path ShippedFolder = fs::path(MES_DATA_DIR) / "INI";
const std::vector<std::string> Files{"Charset_BIG5.ini", "Charset_EN.ini"};
// Placeholder caption set before translating. A control that still shows it afterwards got no text
// from the file, so no caption file may use a bare question mark as a text.
const std::string Unset = "?";

// One row per control. Window and tag joined by an underscore name the control in the test form,
// so each pair may occur once; the same tag may serve two windows, as OK does for frmMain and
// frmReasonCode.
struct TaggedControl {
  const char* window;
  Kind kind;
  const char* tag;
  int parts;              // headers of a list, entries of a drop-down list
  // Matched by index with the strings texts() returns, so a list needs one width per header, in
  // column order. Where 90 is taken off, a 735 wide button leaves 645.
  std::vector<int> room;  // twips each text has in its window (none: not measured)
};

// The captioned controls of the cancel-scrap dialog, the reason chooser and the lot panel.
const std::vector<TaggedControl> Tagged{
    // Labels end where their input box starts (left 285, box at 1185); buttons lose their margins.
    {"frmMain", Kind::Label, "ReasonCode", 0, {900}},
    {"frmMain", Kind::Label, "ChinaDesc", 0, {900}},
    {"frmMain", Kind::Label, "EngDesc", 0, {900}},
    {"frmMain", Kind::Label, "Comments", 0, {900}},
    {"frmMain", Kind::Button, "OK", 0, {735 - 90}},
    {"frmMain", Kind::Button, "Cancel", 0, {735 - 90}},
    {"frmReasonCode", Kind::Button, "OK", 0, {915 - 90}},
    {"frmReasonCode", Kind::Button, "Cancel", 0, {915 - 90}},
    {"frmReasonCode", Kind::ListView, "lvwForReasonList", 4, {2000 - 90, 2500 - 90, 2500 - 90, 1240 - 90}},
    {"panel", Kind::Frame, "LotBasic", 0, {}},
    {"panel", Kind::Frame, "ItemBasic", 0, {}},
    {"panel", Kind::Label, "ItemName", 0, {}},
    {"panel", Kind::ComboBox, "ItemKind", 2, {1035 - 300, 1035 - 300}},
    {"panel", Kind::Button, "LoadItem", 0, {1035 - 90}},
    {"panel", Kind::Button, "Parameter", 0, {1035 - 90}},
    {"panel", Kind::Button, "Property", 0, {1035 - 90}},
};

// Gives a list or drop-down list one placeholder per part, since a bar separates its parts: 4
// gives "?|?|?|?". Anything below 2 gives a single placeholder.
std::string joinedUnset(int parts) {
  std::string text = Unset;
  for (int i = 1; i < parts; ++i) text += "|" + Unset;
  return text;
}

// The texts a control shows after translation: its caption, or its headers or entries.
std::vector<std::string> texts(QWidget& control) {
  // qobject_cast gives null for a control of another type, so only the matching branch adds text.
  // A widget of none of these types yields an empty vector, which callers must expect before
  // counting or indexing.
  std::vector<std::string> shown;
  if (auto* label = qobject_cast<toolkit::Label*>(&control)) shown.push_back(label->Caption());
  if (auto* button = qobject_cast<toolkit::CommandButton*>(&control)) shown.push_back(button->Caption());
  if (auto* frame = qobject_cast<toolkit::Frame*>(&control)) shown.push_back(frame->Caption());
  if (auto* list = qobject_cast<toolkit::ListView*>(&control))
    for (std::int32_t i = 0; i < list->ColumnCount(); ++i) shown.push_back(list->ColumnHeader(i));
  if (auto* combo = qobject_cast<toolkit::ComboBox*>(&control))
    for (std::int32_t i = 0; i < combo->ListCount(); ++i) shown.push_back(combo->List(i));
  return shown;
}

com::Ref<host::CaptionTranslator> loaded(const std::string& file) {
  auto translator = meslib::createCaptionTranslator();
  std::string path = (ShippedFolder / file).string();
  translator->LoadCharset(path);
  return translator;
}

// One window holding every tagged control, captions unset, translated with the file.
com::Ref<TestForm> translatedForm(const std::string& file) {
  std::vector<ControlSpec> specs;
  int top = 0;
  for (const auto& c : Tagged) {
    const std::string name = std::string(c.window) + "_" + c.tag;
    // The window prefix in the name keeps frmMain_OK and frmReasonCode_OK apart although both
    // carry the tag OK. A row with 0 parts gets one placeholder, a list gets one per part so that
    // its columns or entries exist before translation. Rows are stacked 300 twips apart.
    specs.push_back({c.kind, name, c.tag, c.parts ? joinedUnset(c.parts) : Unset, 0, top, 3000, 300});
    top += 300;
  }
  // The form bears the chooser's name because a window caption is looked up by window name, not by
  // tag. Its own caption is set to the placeholder too, so a missing window text shows up.
  auto form = com::make<TestForm>("frmReasonCode", specs);
  form->Load();
  form->SetCaption(Unset);
  com::Ref<com::IUnknown> target = form;
  loaded(file)->TranslateForm(target);
  return form;
}

TEST(CaptionFiles, EveryTagOfTheWindowsHasATextInBothFiles) {
  for (const auto& file : Files) {
    auto form = translatedForm(file);
    for (const auto& c : Tagged) {
      SCOPED_TRACE(file + ": " + c.window + " " + c.tag);
      const auto shown = texts(*form->FindChild(std::string(c.window) + "_" + c.tag));
      // A plain caption counts as one text. The size must match first: with too few texts the loop
      // below would pass without looking at the missing ones.
      ASSERT_EQ(shown.size(), static_cast<std::size_t>(c.parts ? c.parts : 1));
      for (const auto& text : shown) {
        // An absent tag leaves the placeholder and a quoted empty text blanks the caption, so both
        // are checked.
        EXPECT_NE(text, Unset);
        EXPECT_FALSE(text.empty());
      }
    }
    EXPECT_NE(form->Caption(), Unset) << file << ": the chooser's window caption";
    form->Unload();
  }
}

TEST(CaptionFiles, TheDialogsTextsInEachLanguage) {
  struct Case {
    const char* tag;
    std::string chinese;  // the dialog's own caption
    std::string english;
  };
  const std::vector<Case> cases{
      {"ReasonCode", "原因代码: ", "Reason: "},
      {"ChinaDesc", "中文说明:", "CN Desc:"},
      {"EngDesc", "英文说明:", "EN Desc:"},
      {"Comments", "备注说明:", "Comment:"},
      {"OK", "确定", "OK"},
      {"Cancel", "取消", "Cancel"},
  };
  auto chinese = translatedForm("Charset_BIG5.ini");
  auto english = translatedForm("Charset_EN.ini");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string name = std::string("frmMain_") + c.tag;
    EXPECT_EQ(texts(*chinese->FindChild(name)), std::vector<std::string>{c.chinese});
    EXPECT_EQ(texts(*english->FindChild(name)), std::vector<std::string>{c.english});
  }
  EXPECT_EQ(chinese->Caption(), "选择原因码");
  EXPECT_EQ(english->Caption(), "Choose Reason Code");
  chinese->Unload();
  english->Unload();
}

// The rule captions the language button; a text for it in a file would undo the rule's caption
// whenever the other file cannot be loaded.
TEST(CaptionFiles, NeitherFileCaptionsTheLanguageButton) {
  for (const auto& file : Files) {
    auto form = com::make<TestForm>(
        "frmMain",
        std::vector<ControlSpec>{{Kind::Button, "cmdLanguage", "ChangeLanguage", Unset, 0, 0, 735, 615}});
    form->Load();
    com::Ref<com::IUnknown> target = form;
    loaded(file)->TranslateForm(target);
    EXPECT_EQ(texts(*form->FindChild("cmdLanguage")), std::vector<std::string>{Unset}) << file;
    form->Unload();
  }
}

TEST(CaptionFiles, EveryTaggedControlOfTheRealPanelHasATextInBothFiles) {
  for (const int mode : {1, 2}) {
    for (const auto& file : Files) {
      SCOPED_TRACE(file + " mode " + std::to_string(mode));
      auto host = makePanelHost();
      auto panel = meslib::createBasicInfo();
      com::Ref<com::IUnknown> panelForm;
      panel->Configure("LOTBROWSER", "PRODUCT", "LOTID");
      // Attach fills panelForm, empty until now, with the form that is queried and translated
      // below.
      panel->Attach(*toolkit::as<toolkit::Frame>(host->FindChild("fraLotBasic")), panelForm, mode, true);
      QWidget* window = com::query<toolkit::IForm>(panelForm)->Window();
      std::vector<QWidget*> tagged{window};
      // findChildren goes down through all levels, so controls nested in frames are found too.
      // Tags starting with "Field." are left out and need no text in the files.
      for (QWidget* child : window->findChildren<QWidget*>())
        if (!toolkit::tagOf(*child).empty() && !toolkit::tagOf(*child).starts_with("Field."))
          tagged.push_back(child);
      for (QWidget* control : tagged) {
        // Captions the panel already has would hide a missing text, so they are overwritten before
        // translating.
        if (auto* label = qobject_cast<toolkit::Label*>(control)) label->SetCaption(Unset);
        if (auto* button = qobject_cast<toolkit::CommandButton*>(control)) button->SetCaption(Unset);
        if (auto* frame = qobject_cast<toolkit::Frame*>(control)) frame->SetCaption(Unset);
        // Entries are replaced in place, which keeps their number, so each entry must get its own
        // part of the translated text.
        if (auto* combo = qobject_cast<toolkit::ComboBox*>(control))
          for (int i = 0; i < combo->count(); ++i) combo->setItemText(i, QString::fromStdString(Unset));
      }
      loaded(file)->TranslateForm(panelForm);
      for (QWidget* control : tagged)
        for (const auto& text : texts(*control)) EXPECT_NE(text, Unset) << toolkit::tagOf(*control);
      host->Unload();
    }
  }
}

TEST(CaptionFiles, TextsFitTheirControls) {
  for (const auto& file : Files) {
    auto form = translatedForm(file);
    for (const auto& c : Tagged) {
      if (c.room.empty()) continue;
      QWidget* control = form->FindChild(std::string(c.window) + "_" + c.tag);
      const QFontMetrics metrics(control->font());
      const auto shown = texts(*control);
      for (std::size_t i = 0; i < shown.size() && i < c.room.size(); ++i) {
        SCOPED_TRACE(file + ": " + c.window + " " + c.tag + " \"" + shown[i] + "\"");
        // Both sides are in pixels: the text's advance in the control's own font and the room
        // converted from twips. A twip is 1/1440 inch, so 645 twips are 43 pixels at 96 dots per
        // inch.
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(shown[i])), toolkit::toPixels(c.room[i]));
      }
    }
    form->Unload();
  }
}

}  // namespace
}  // namespace panel_test
