#include "QtCaptionTranslator.h"

#include <QStringDecoder>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "com/Failure.h"
#include "com/IniText.h"
#include "com/Ref.h"
#include "com/Strings.h"
#include "com/TextFile.h"
#include "meslib/MesLibrary.h"
#include "toolkit/Control.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"
#include "toolkit/IForm.h"

namespace meslib {

namespace {

// Filled apart from the translator's members, so a failure during reading or parsing leaves the
// current captions whole.
struct CaptionTables {
  std::map<std::string, std::string> captions;
  std::map<std::string, std::string> windows;
};

// Whole UTF-8 text: a line that ends inside a multi-byte character is not.
bool isUtf8(const std::string& line) {
  // Stateless makes a cut-off sequence at the end of the line an error; a stateful decoder would
  // hold those bytes back and wait for more input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder runs when its result is converted to QString, so this otherwise unread variable is
  // needed before hasError() means anything.
  const QString decoded = decoder(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
  return !decoder.hasError();
}

// "a|b||d" -> {"a", "b", "", "d"}, each entry without its blanks.
std::vector<std::string> splitBars(const std::string& text) {
  std::vector<std::string> parts = com::text::split(text, '|');
  for (std::string& part : parts) part = com::text::trim(part, com::text::SpacesAndTabs);
  return parts;
}

void warn(const std::string& path, int lineNumber, const char* what) {
  qWarning("%s:%d: %s; line skipped", path.c_str(), lineNumber, what);
}

// The text with every line that is not UTF-8 text blanked (its line break kept, so that the lines
// keep their numbers), each reported. Lines end at LF, CR LF or a lone CR, as the INI reader has it.
std::string withoutLinesNotUtf8(const std::string& text, const std::string& path) {
  std::string kept;
  kept.reserve(text.size());
  int lineNumber = 0;
  for (std::size_t at = 0; at < text.size();) {
    ++lineNumber;
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::size_t next = end;
    // Steps over the line break: for "ab\r\nc" end is 2 and next is 4, while a lone CR or LF moves
    // by one. Taking CR LF as two lines would shift the number of each later line.
    if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    if (isUtf8(text.substr(at, end - at))) {
      kept.append(text, at, next - at);
    } else {
      warn(path, lineNumber, "not UTF-8 text");
      kept.append(text, end, next - end);
    }
    at = next;
  }
  return kept;
}

CaptionTables parseCaptionFile(const std::string& text, const std::string& path) {
  using Kind = com::IniText::Line::Kind;
  CaptionTables tables;
  const com::IniText ini(withoutLinesNotUtf8(text, path));
  for (const com::IniText::Line& line : ini.lines()) {
    const int lineNumber = static_cast<int>(line.number);
    switch (line.kind) {
      case Kind::Blank:
      case Kind::Comment:
        continue;
      case Kind::Ignored: {
        const std::string body = com::text::trim(line.content, com::text::SpacesAndTabs);
        warn(path, lineNumber,
             body.front() == '['   ? "section header without its closing ]"
             : body.front() == '=' ? "no key before '='"
                                   : "no '=' between key and text");
        continue;
      }
      case Kind::Section: {
        const std::string name = com::text::lower(line.section);
        if (name != "captions" && name != "windows")
          warn(path, lineNumber, "unknown section (known: [Captions], [Windows])");
        continue;
      }
      case Kind::Key:
        break;
    }
    std::string value = line.value;
    if (value.empty()) continue;  // no text: the control keeps its caption
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // Keys are exact, unlike the INI reader's look-ups: the last line of a key counts.
    const std::string section = com::text::lower(line.section);
    if (section == "captions")
      tables.captions[line.key] = value;
    else if (section == "windows")
      tables.windows[line.key] = value;
    else if (line.section.empty())
      warn(path, lineNumber, "key outside a section");
    // Keys of an unknown or a broken section: already reported at its header.
  }
  return tables;
}

// No value means the key is absent; an empty string means it is present with blank text.
// TranslateForm relies on the difference.
std::optional<std::string> lookUp(const std::map<std::string, std::string>& table, const std::string& key) {
  const auto it = table.find(key);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace

void QtCaptionTranslator::LoadCharset(std::string& path) {
  std::string readPath = path;
  std::replace(readPath.begin(), readPath.end(), '\\', '/');

  std::error_code error;
  if (!std::filesystem::exists(readPath, error))
    com::raise(FileNotFound, "Caption file not found: " + readPath);
  if (!std::filesystem::is_regular_file(readPath, error))
    com::raise(FileAccessError, "Caption file is not a readable file: " + readPath);
  std::string content;
  try {
    content = com::readFileContent(readPath);  // refuses a file larger than any caption file
  } catch (const com::Failure& failure) {
    com::raise(failure.number(), "Caption file cannot be read: " + failure.description());
  }
  CaptionTables tables = parseCaptionFile(content, readPath);

  // Only a file read to its end replaces the captions held so far.
  m_captions = std::move(tables.captions);
  m_windows = std::move(tables.windows);
  m_loadedPath = readPath;
}

void QtCaptionTranslator::TranslateForm(com::Ref<com::IUnknown>& target) {
  const com::Ref<toolkit::IForm> form = com::query<toolkit::IForm>(target);
  if (!form) return;
  QWidget* window = form->Window();
  if (!window) return;

  if (const auto tag = toolkit::tagOf(*window); !tag.empty())
    if (const auto text = Caption(tag)) translateControl(*window, *text);
  for (QWidget* control : window->findChildren<QWidget*>()) {
    const std::string tag = toolkit::tagOf(*control);
    if (tag.empty()) continue;
    if (const auto text = Caption(tag)) translateControl(*control, *text);
  }

  // The window caption, by the window's name; only for a real window (a panel is not one).
  if (auto* toolkitForm = dynamic_cast<toolkit::Form*>(form.get())) {
    if (const auto caption = WindowCaption(toolkitForm->Name()); caption && !caption->empty())
      toolkitForm->SetCaption(*caption);
  } else if (window->isWindow()) {
    if (const auto caption = WindowCaption(toolkit::nameOf(*window)); caption && !caption->empty())
      toolkit::setWindowCaption(*window, *caption);
  }
}

std::optional<std::string> QtCaptionTranslator::Caption(const std::string& tag) const {
  return lookUp(m_captions, tag);
}

std::optional<std::string> QtCaptionTranslator::WindowCaption(const std::string& windowName) const {
  return lookUp(m_windows, windowName);
}

void QtCaptionTranslator::translateControl(QWidget& control, const std::string& text) const {
  if (auto* label = qobject_cast<toolkit::Label*>(&control)) {
    label->SetCaption(text);
  } else if (auto* button = qobject_cast<toolkit::CommandButton*>(&control)) {
    button->SetCaption(text);
  } else if (auto* frame = qobject_cast<toolkit::Frame*>(&control)) {
    frame->SetCaption(text);
  } else if (auto* list = qobject_cast<toolkit::ListView*>(&control)) {
    const auto headers = splitBars(text);
    // Stops at the shorter of the two lists. With three columns, "A||C|D" sets columns 0 and 2,
    // keeps column 1 and drops D.
    for (std::int32_t column = 0;
         column < list->ColumnCount() && column < static_cast<std::int32_t>(headers.size()); ++column)
      if (!headers[column].empty()) list->SetColumnHeader(column, headers[column]);
  } else if (auto* combo = qobject_cast<toolkit::ComboBox*>(&control)) {
    // Renaming entries keeps the selection: no Click is raised.
    const auto entries = splitBars(text);
    // Entries beyond the given parts keep their text, and surplus parts add no entries.
    for (int index = 0; index < combo->count() && index < static_cast<int>(entries.size()); ++index)
      if (!entries[index].empty()) combo->setItemText(index, QString::fromStdString(entries[index]));
  }
  // Text boxes and other controls hold data, not captions: never touched.
}

com::Ref<host::CaptionTranslator> createCaptionTranslator() {
  return com::make<QtCaptionTranslator>();
}

}  // namespace meslib
