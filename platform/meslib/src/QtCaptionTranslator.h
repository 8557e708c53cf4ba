// QtCaptionTranslator: re-captions the controls of a window with the texts of a caption file,
// keyed by the controls' tags.
//
// Caption file (UTF-8, a leading byte-order mark is allowed), edited by the site's integration
// engineers, and read line by line with the project's INI reader (com::IniText):
//
//   # Lines starting with # or ; are comments.
//   [Captions]
//   ReasonCode="原因代码: "                 <- tag of a label, button or frame: its caption
//   lvwForReasonList=原因码|中文说明|...    <- tag of a report list: its column headers, left to right
//   ItemKind=货批|物料                      <- tag of a fixed drop-down list: its entries, top to bottom
//   [Windows]
//   frmReasonCode=选择原因码                <- name of a window: its caption
//
// Blanks around a key or a text are dropped; a text in double quotes keeps them (the quotes go).
// A key with no text ("Tag=") leaves the control alone, Tag="" blanks its caption; an empty part of
// a "|" list leaves that header or entry alone. Keys are exact (case counts); section names are
// not. Text boxes and the entries of other controls are never touched. Lines that are not
// understood, and lines that are not UTF-8 text (a byte that is not, or a line ending inside a
// multi-byte character), are reported as warnings on the console and skipped; the rest of the
// file counts.
//
// A text is shown as it is written, never as markup. Each LoadCharset replaces the captions held
// so far; a file that cannot be read, or is larger than com::MaxTextFileBytes, raises a failure
// naming the path (and the size) and keeps the captions loaded before.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "com/ComObject.h"
#include "host/CaptionTranslator.h"

class QWidget;

namespace meslib {

class QtCaptionTranslator final : public com::ComObject<host::CaptionTranslator> {
 public:
  // Failure numbers of LoadCharset.
  static constexpr std::int32_t FileNotFound = 53;
  static constexpr std::int32_t FileAccessError = 75;

  // Reads the caption file at path; "\" separators are read as "/". path is left as it is.
  void LoadCharset(std::string& path) override;
  // Re-captions the window of a target offering toolkit::IForm; any other target, nothing, or a
  // window not loaded is left alone. target keeps the same object.
  void TranslateForm(com::Ref<com::IUnknown>& target) override;

  // The file loaded last, as read ("/" separators), or "" before the first load.
  const std::string& LoadedPath() const noexcept { return m_loadedPath; }
  // The text for a control tag, or for a window name, in the file loaded last.
  std::optional<std::string> Caption(const std::string& tag) const;
  std::optional<std::string> WindowCaption(const std::string& windowName) const;

 private:
  void translateControl(QWidget& control, const std::string& text) const;

  std::string m_loadedPath;
  std::map<std::string, std::string> m_captions;
  std::map<std::string, std::string> m_windows;
};

}  // namespace meslib
