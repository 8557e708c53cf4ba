// The caption translator on real caption files in a temporary folder and a real window.
#include <gtest/gtest.h>

#include <QImage>
#include <QWindow>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TestForm.h"
#include "ado/Recordset.h"
#include "com/Failure.h"
#include "host/CaptionTranslator.h"
#include "meslib/MesLibrary.h"

namespace panel_test {
namespace {

namespace fs = std::filesystem;
using Kind = ControlSpec::Kind;

const fs::path ShippedFolder = fs::path(MES_DATA_DIR) / "INI";

// A window like the reason chooser, with a few more kinds of tagged controls.
com::Ref<TestForm> makeChooser() {
  // The initial captions matter: several tests tell an untouched control by them. cmdOK starts as
  // "OK" and cmdCancel as "Cancel", and the window caption is left unset, which reads as empty.
  return com::make<TestForm>(
      "frmReasonCode",
      std::vector<ControlSpec>{
          {Kind::ListView, "lvwReasonCode", "lvwForReasonList",
           "ReasonCode|ChineseDescription|EnglishDescription|CustomerFlag", 30, 30, 8595, 3000},
          {Kind::Button, "cmdOK", "OK", "OK", 6765, 4200, 915, 435},
          {Kind::Button, "cmdCancel", "Cancel", "Cancel", 7740, 4200, 915, 435},
          {Kind::Label, "lblReasonCode", "ReasonCode", "原因代码: "},
          {Kind::Frame, "fraBasicInfo", "LotBasic", "Frame1"},
          {Kind::ComboBox, "cboItemKind", "ItemKind", "货批|物料"},
          {Kind::TextBox, "txtComments", "Comments", "typed by the operator"},
          {Kind::Label, "lblUntagged", "", "no tag"},
      },
      8655, 4650);
}

std::vector<std::string> headers(toolkit::ListView& list) {
  std::vector<std::string> texts;
  for (std::int32_t i = 0; i < list.ColumnCount(); ++i) texts.push_back(list.ColumnHeader(i));
  return texts;
}

std::vector<std::string> entries(toolkit::ComboBox& combo) {
  std::vector<std::string> texts;
  for (std::int32_t i = 0; i < combo.ListCount(); ++i) texts.push_back(combo.List(i));
  return texts;
}

// Googletest builds a new fixture for each test, so each one has its own folder, translator and
// loaded chooser. Texts loaded in one test cannot reach another.
class TranslatorTest : public ::testing::Test {
 protected:
  TranslatorTest() {
    std::random_device random;
    // A random suffix keeps test processes running at the same time out of each other's files.
    folder = fs::temp_directory_path() / ("panel_captions_" + std::to_string(random()));
    fs::create_directories(folder);
    chooser->Load();
  }
  ~TranslatorTest() override {
    chooser->Unload();
    // With an error code, remove_all reports a folder it cannot remove instead of throwing; an
    // exception leaving a destructor would end the program.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  std::string write(const std::string& name, const std::string& content) {
    const fs::path path = folder / name;
    fs::create_directories(path.parent_path());
    // Binary mode keeps CR LF and broken bytes exactly as given. The stream is a temporary, so it
    // is flushed and closed at the end of this statement and the file is complete before the
    // caller loads it.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  void load(std::string path) { translator->LoadCharset(path); }
  void translate() {
    com::Ref<com::IUnknown> target = chooser;
    translator->TranslateForm(target);
  }
  // For a text box this returns the typed text, which lets a test show that data stays unchanged.
  // A name that yields no widget falls through the casts too, as qobject_cast of null is null, and
  // ends in the exception.
  std::string caption(const std::string& name) {
    QWidget* control = chooser->FindChild(name);
    if (auto* label = qobject_cast<toolkit::Label*>(control)) return label->Caption();
    if (auto* button = qobject_cast<toolkit::CommandButton*>(control)) return button->Caption();
    if (auto* frame = qobject_cast<toolkit::Frame*>(control)) return frame->Caption();
    if (auto* box = qobject_cast<toolkit::TextBox*>(control)) return box->Text();
    throw std::runtime_error("no captioned control " + name);
  }

  fs::path folder;
  com::Ref<host::CaptionTranslator> translator = meslib::createCaptionTranslator();
  com::Ref<TestForm> chooser = makeChooser();
};

TEST_F(TranslatorTest, ShippedFilesRecaptionTheWindowByTag) {
  struct Case {
    const char* file;
    std::string window, label, ok, cancel, frame;
    std::vector<std::string> headers, entries;
  };
  const std::vector<Case> cases{
      {"Charset_EN.ini",
       "Choose Reason Code",
       "Reason: ",
       "OK",
       "Cancel",
       "Lot Information",
       {"ReasonCode", "ChineseDescription", "EnglishDescription", "CustomerFlag"},
       {"Lot", "Item"}},
      {"Charset_BIG5.ini",
       "选择原因码",
       "原因代码: ",
       "确定",
       "取消",
       "货批基本信息",
       {"原因码", "中文说明", "英文说明", "客户标记"},
       {"货批", "物料"}},
  };
  // Both files run on the same window, so the second pass starts from the English texts and must
  // replace them. That works only if controls are matched by tag and not by the text they show.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto& kind = chooser->control<toolkit::ComboBox>("cboItemKind");
    // The second entry is selected first because rewriting the entries could lose the selection;
    // ListIndex must still be 1 afterwards.
    kind.SetListIndex(1);
    load((ShippedFolder / c.file).string());
    translate();
    EXPECT_EQ(chooser->Caption(), c.window);
    EXPECT_EQ(caption("lblReasonCode"), c.label);
    EXPECT_EQ(caption("cmdOK"), c.ok);
    EXPECT_EQ(caption("cmdCancel"), c.cancel);
    EXPECT_EQ(caption("fraBasicInfo"), c.frame);
    EXPECT_EQ(headers(chooser->control<toolkit::ListView>("lvwReasonCode")), c.headers);
    EXPECT_EQ(entries(kind), c.entries);
    EXPECT_EQ(kind.ListIndex(), 1);
    // Data and untagged controls are never touched.
    EXPECT_EQ(caption("txtComments"), "typed by the operator");
    EXPECT_EQ(caption("lblUntagged"), "no tag");
  }
}

TEST_F(TranslatorTest, APathWithBackslashSeparatorsIsRead) {
  std::ifstream shipped(ShippedFolder / "Charset_EN.ini", std::ios::binary);
  write("PROD/INI/Charset_EN.ini", std::string(std::istreambuf_iterator<char>(shipped), {}));
  // As the component builds it: RootPath + Environment + "\" + "INI\Charset_EN.ini".
  std::string path = folder.string() + "/PROD" + "\\" + "INI\\Charset_EN.ini";
  // Kept to show that converting the separators does not change the caller's string.
  const std::string given = path;
  translator->LoadCharset(path);
  EXPECT_EQ(path, given);
  translate();
  EXPECT_EQ(caption("cmdCancel"), "Cancel");
}

TEST_F(TranslatorTest, AFileThatCannotBeReadRaisesAFailureNamingItAndKeepsTheCaptions) {
  load(write("first.ini", "[Captions]\nOK=First\n"));
  fs::create_directories(folder / "INI" / "Charset_DIR.ini");
  // Larger than any caption file: refused before it is read (a 2 GB one took the host to 12.6 GB).
  fs::resize_file(write("INI/Charset_HUGE.ini", "[Captions]\nOK=Huge\n"), std::uintmax_t{2} << 30);
  struct Case {
    std::string path;   // as given
    std::string named;  // as the failure names it
    std::int32_t number;
  };
  const std::string tooLarge = ": is 2147483648 bytes; a text file may hold at most 16777216 bytes (16 MiB)";
  std::vector<Case> cases{
      {folder.string() + "\\INI\\Charset_XX.ini", folder.string() + "/INI/Charset_XX.ini", 53},
      {folder.string() + "\\INI\\Charset_DIR.ini", folder.string() + "/INI/Charset_DIR.ini", 75},
      {folder.string() + "\\INI\\Charset_HUGE.ini", folder.string() + "/INI/Charset_HUGE.ini" + tooLarge, 5},
  };
  // A file that grows while it is read: /proc/self/pagemap says 0 bytes and gives gigabytes.
  if (std::ifstream("/proc/self/pagemap"))
    cases.push_back({"/proc/self/pagemap", "/proc/self/pagemap: grew past 16777216 bytes (16 MiB)", 5});
  for (auto c : cases) {
    SCOPED_TRACE(c.path);
    try {
      translator->LoadCharset(c.path);
      ADD_FAILURE() << "loaded";
    } catch (const com::Failure& failure) {
      EXPECT_EQ(failure.number(), c.number);
      EXPECT_NE(failure.description().find(c.named), std::string::npos) << failure.description();
    }
    translate();
    EXPECT_EQ(caption("cmdOK"), "First");
  }
}

// Warnings the translator writes while it lives.
class Warnings {
 public:
  // Takes over Qt's message handler for the whole process until destroyed, and drops messages that
  // are not warnings. The handler is a plain function pointer, so the lambda can capture nothing
  // and has to write to a static list. That list is shared, so only one instance may live at a
  // time.
  Warnings() {
    s_lines.clear();
    m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type == QtWarningMsg) s_lines.push_back(text.toStdString());
    });
  }
  ~Warnings() { qInstallMessageHandler(m_previous); }
  const std::vector<std::string>& lines() const { return s_lines; }

 private:
  static inline std::vector<std::string> s_lines;
  QtMessageHandler m_previous;
};

// A line that is not UTF-8 text is skipped with a warning that names it; the rest of the file
// counts, as for any other line not understood.
TEST_F(TranslatorTest, ALineThatIsNotUtf8IsSkippedWithAWarningAndTheRestCounts) {
  struct Case {
    const char* what;
    std::string content;
    int badLine;
    std::string ok;  // cmdOK's caption afterwards
  };
  const std::vector<Case> cases{
      {"a byte of a legacy encoding in a text", "[Captions]\nOK=\xBD\x54\xA9\x77\nCancel=No\n", 2, "OK"},
      {"a byte that is not UTF-8 in a comment", "# \xFF\n[Captions]\nOK=Yes\nCancel=No\n", 1, "Yes"},
      {"a line ending inside a multi-byte character", "[Captions]\nOK=\xE7\xA1\nCancel=No\n", 2, "OK"},
      {"the last line ending inside one", "[Captions]\nCancel=No\nOK=\xE7\xA1", 3, "OK"},
      {"a character written with too many bytes", "[Captions]\nOK=\xC0\xAF\nCancel=No\n", 2, "OK"},
      {"whole characters around a broken one", "[Captions]\nOK=确\xE7\xA1定\nCancel=No\n", 2, "OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reloading brings back the captions from makeChooser. Without it the "Yes" of the second row
    // would remain on cmdOK in the third, which expects "OK" because its line is skipped.
    chooser->Unload();
    chooser->Load();
    const std::string path = write("bytes.ini", c.content);
    Warnings warnings;
    load(path);
    translate();
    EXPECT_EQ(caption("cmdOK"), c.ok);
    EXPECT_EQ(caption("cmdCancel"), "No");
    ASSERT_EQ(warnings.lines().size(), 1u);
    EXPECT_EQ(warnings.lines()[0], path + ":" + std::to_string(c.badLine) + ": not UTF-8 text; line skipped");
  }
}

// A caption file's text is shown as text: markup in it loaded a local picture into the window.
TEST_F(TranslatorTest, MarkupInACaptionFileIsShownAsWritten) {
  QImage picture(320, 240, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const fs::path picturePath = folder / "picture.png";
  ASSERT_TRUE(picture.save(QString::fromStdString(picturePath.string()), "PNG"));
  const std::string image = "<img src=\"file://" + picturePath.string() + "\">";
  const std::string link = "<a href=\"https://example.com/\">open</a>";
  load(write("markup.ini",
             "[Captions]\nReasonCode=" + image + "\nOK=" + link +
                 "\nLotBasic=R&D\nlvwForReasonList=<b>Code</b>\n[Windows]\nfrmReasonCode=Choose [*] "
                 "<i>code</i>\n"));
  translate();
  auto& label = chooser->control<toolkit::Label>("lblReasonCode");
  EXPECT_EQ(label.Caption(), image);
  EXPECT_LT(label.sizeHint().height(), 2 * label.fontMetrics().height()) << "the picture is shown";
  EXPECT_EQ(caption("cmdOK"), link);
  EXPECT_EQ(caption("fraBasicInfo"), "R&D");
  EXPECT_EQ(headers(chooser->control<toolkit::ListView>("lvwReasonCode"))[0], "<b>Code</b>");
  EXPECT_EQ(chooser->Caption(), "Choose [*] <i>code</i>");
  chooser->Window()->winId();  // the window the window system is given
  EXPECT_EQ(chooser->Window()->windowHandle()->title().toStdString(), "Choose [*] <i>code</i>");
}

TEST_F(TranslatorTest, ASecondLoadReplacesTheFirst) {
  load(write("a.ini", "[Captions]\nOK=A ok\nCancel=A cancel\n[Windows]\nfrmReasonCode=A window\n"));
  load(write("b.ini", "[Captions]\nOK=B ok\n"));
  translate();
  EXPECT_EQ(caption("cmdOK"), "B ok");
  // The text for Cancel from a.ini is gone, so the control keeps its initial caption. The same
  // goes for the window text: b.ini has no Windows section and the caption stays empty.
  EXPECT_EQ(caption("cmdCancel"), "Cancel");
  EXPECT_EQ(chooser->Caption(), "");
}

TEST_F(TranslatorTest, TargetsWithoutAFormAreLeftAlone) {
  load((ShippedFolder / "Charset_EN.ini").string());
  // Never loaded: the translator has to skip it without loading it as a side effect, which is
  // checked after the loop.
  auto notLoaded = makeChooser();
  const std::vector<std::pair<const char*, com::Ref<com::IUnknown>>> targets{
      {"nothing", nullptr},
      {"an object without a window", ado::Recordset::create({"A"}, {})},
      {"a form not loaded", notLoaded},
  };
  for (const auto& [what, object] : targets) {
    SCOPED_TRACE(what);
    com::Ref<com::IUnknown> target = object;
    EXPECT_NO_THROW(translator->TranslateForm(target));
    EXPECT_EQ(target, object);
  }
  EXPECT_FALSE(notLoaded->IsLoaded());

  // The same check for a form that is translated: the reference passed in must come back
  // unchanged.
  const com::Ref<com::IUnknown> form = chooser;
  com::Ref<com::IUnknown> target = form;
  translator->TranslateForm(target);
  EXPECT_EQ(target, form);
}

TEST_F(TranslatorTest, CaptionFileFormat) {
  struct Case {
    const char* what;
    std::string content;
    std::string control;  // "window", "header2" (third header), or a control name
    std::string expected;
  };
  // A row expecting "OK" for cmdOK, or "EnglishDescription" for the third header, means the file's
  // line had no effect. In the row with A to E the list has only four columns, so E has no header
  // to go to and index 2 shows C.
  const std::vector<Case> cases{
      {"quotes keep the blanks", "[Captions]\nReasonCode=\"  Reason: \"\n", "lblReasonCode", "  Reason: "},
      {"blanks around key and text go", "[Captions]\n  OK  =  Yes  \n", "cmdOK", "Yes"},
      {"comments and blank lines", "# c\n; c\n\n[Captions]\n# OK=No\nOK=Yes\n", "cmdOK", "Yes"},
      {"byte-order mark and CR LF", "\xEF\xBB\xBF[Captions]\r\nOK=Yes\r\n", "cmdOK", "Yes"},
      {"section names ignore case", "[CAPTIONS]\nOK=Yes\n", "cmdOK", "Yes"},
      {"keys do not", "[Captions]\nok=Yes\n", "cmdOK", "OK"},
      {"an empty text leaves the caption", "[Captions]\nOK=\n", "cmdOK", "OK"},
      {"quoted empty text blanks it", "[Captions]\nOK=\"\"\n", "cmdOK", ""},
      {"the last of two wins", "[Captions]\nOK=One\nOK=Two\n", "cmdOK", "Two"},
      {"lines not understood are skipped",
       "[Captions]\ngarbage\n=x\n[Broken\nOK=Skipped\n[Captions]\nCancel=No\n", "cmdCancel", "No"},
      {"keys of a broken section are skipped", "[Captions]\n[Broken\nOK=Skipped\n", "cmdOK", "OK"},
      {"keys outside a section are skipped", "OK=Yes\n", "cmdOK", "OK"},
      {"keys of unknown sections are skipped", "[Other]\nOK=Yes\n", "cmdOK", "OK"},
      {"a list sets headers left to right", "[Captions]\nlvwForReasonList=A|B|C|D|E\n", "header2", "C"},
      {"an empty part keeps its header", "[Captions]\nlvwForReasonList=A| |  |D\n", "header2",
       "EnglishDescription"},
      {"a bar in a caption is kept", "[Captions]\nOK=Yes|No\n", "cmdOK", "Yes|No"},
      {"window caption by window name", "[Windows]\nfrmReasonCode=Pick\n", "window", "Pick"},
      {"other windows' captions are not used", "[Windows]\nfrmMain=Main\n", "window", ""},
      {"a control tag is no window name", "[Captions]\nfrmReasonCode=Pick\n", "window", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    chooser->Unload();
    // The window caption is cleared by hand, between unloading and loading, so that "Pick" from
    // one row cannot show up in the next ones, which expect an empty caption.
    chooser->SetCaption("");
    chooser->Load();
    load(write("format.ini", c.content));
    translate();
    if (c.control == "window")
      EXPECT_EQ(chooser->Caption(), c.expected);
    else if (c.control == "header2")
      EXPECT_EQ(chooser->control<toolkit::ListView>("lvwReasonCode").ColumnHeader(2), c.expected);
    else
      EXPECT_EQ(caption(c.control), c.expected);
  }
}

}  // namespace
}  // namespace panel_test
