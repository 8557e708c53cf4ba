#include "QtCaptionTranslator.h"

#include <QStringDecoder>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "com/Failure.h"
#include "com/Ref.h"
#include "com/Strings.h"
#include "meslib/MesLibrary.h"
#include "toolkit/Control.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"
#include "toolkit/IForm.h"

namespace meslib {

namespace {

struct CaptionTables {
  std::map<std::string, std::string> captions;
  std::map<std::string, std::string> windows;
};

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

// Whole UTF-8 text: a line that ends inside a multi-byte character is not.
bool isUtf8(const std::string& line) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = decoder(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
  return !decoder.hasError();
}

// "a|b||d" -> {"a", "b", "", "d"}
std::vector<std::string> splitBars(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto bar = text.find('|', start);
    parts.push_back(com::text::trim(text.substr(start, bar == std::string::npos ? bar : bar - start),
                                    com::text::SpacesAndTabs));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

void warn(const std::string& path, int lineNumber, const char* what) {
  qWarning("%s:%d: %s; line skipped", path.c_str(), lineNumber, what);
}

CaptionTables parseCaptionFile(std::istream& in, const std::string& path) {
  enum class Section { None, Captions, Windows, Other };
  CaptionTables tables;
  Section section = Section::None;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!isUtf8(line)) {
      warn(path, lineNumber, "not UTF-8 text");
      continue;
    }
    const std::string text = com::text::trim(line, com::text::SpacesAndTabs);
    if (text.empty() || text.front() == '#' || text.front() == ';') continue;
    if (text.front() == '[') {
      if (text.back() != ']') {
        warn(path, lineNumber, "section header without its closing ]");
        section = Section::Other;
        continue;
      }
      const std::string name =
          lowered(com::text::trim(text.substr(1, text.size() - 2), com::text::SpacesAndTabs));
      section = name == "captions"  ? Section::Captions
                : name == "windows" ? Section::Windows
                                    : Section::Other;
      if (section == Section::Other) warn(path, lineNumber, "unknown section (known: [Captions], [Windows])");
      continue;
    }
    const auto equals = text.find('=');
    if (equals == std::string::npos) {
      warn(path, lineNumber, "no '=' between key and text");
      continue;
    }
    const std::string key = com::text::trim(text.substr(0, equals), com::text::SpacesAndTabs);
    std::string value = com::text::trim(text.substr(equals + 1), com::text::SpacesAndTabs);
    if (key.empty()) {
      warn(path, lineNumber, "no key before '='");
      continue;
    }
    if (value.empty()) continue;  // no text: the control keeps its caption
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    switch (section) {
      case Section::Captions:
        tables.captions[key] = value;
        break;
      case Section::Windows:
        tables.windows[key] = value;
        break;
      case Section::None:
        warn(path, lineNumber, "key outside a section");
        break;
      case Section::Other:
        break;  // already reported at the section header
    }
  }
  return tables;
}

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
  std::ifstream in(readPath, std::ios::binary);
  if (!in) com::raise(FileAccessError, "Caption file cannot be read: " + readPath);
  CaptionTables tables = parseCaptionFile(in, readPath);
  if (in.bad()) com::raise(FileAccessError, "Caption file cannot be read: " + readPath);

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
      window->setWindowTitle(QString::fromStdString(*caption));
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
    for (std::int32_t column = 0;
         column < list->ColumnCount() && column < static_cast<std::int32_t>(headers.size()); ++column)
      if (!headers[column].empty()) list->SetColumnHeader(column, headers[column]);
  } else if (auto* combo = qobject_cast<toolkit::ComboBox*>(&control)) {
    // Renaming entries keeps the selection: no Click is raised.
    const auto entries = splitBars(text);
    for (int index = 0; index < combo->count() && index < static_cast<int>(entries.size()); ++index)
      if (!entries[index].empty()) combo->setItemText(index, QString::fromStdString(entries[index]));
  }
  // Text boxes and other controls hold data, not captions: never touched.
}

com::Ref<host::CaptionTranslator> createCaptionTranslator() {
  return com::make<QtCaptionTranslator>();
}

}  // namespace meslib
