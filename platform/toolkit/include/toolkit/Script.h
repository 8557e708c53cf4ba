// Scripts for the scripted operator: one step per line.
//
//   pick CONTROL TEXT       choose the combo entry, or click the list row, whose text is TEXT
//   type CONTROL TEXT       clear the box and type TEXT key by key
//   paste CONTROL TEXT      put TEXT on the clipboard and paste it over the box's text
//   click CONTROL           press the button
//   dblclick CONTROL TEXT   double-click the list row whose text is TEXT
//   expect TEXT             the next message box's text must contain TEXT
//   shot NAME               save a PNG of the active window as NAME.png
//   dump NAME               save the active window's controls as NAME.json (with the fonts
//                           of their own)
//
// A message box is answered by the expect step whose turn it is; shot and dump steps just before
// that step are taken of the box while it shows.
//
// Lines whose first non-blank character is '#' and blank lines are ignored. Words are separated by
// blanks; TEXT is the rest of the line after the one blank that follows the control name (or the
// step word), with "\n" meaning Enter and "\\" a backslash. A trailing CR (a file written with CR LF)
// is not part of the line. NAME is a plain file name: letters, digits, '-', '_' and '.', not
// starting with '.'.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

struct ScriptStep {
  enum class Kind { Pick, Type, Paste, Click, DblClick, Expect, Shot, Dump };
  Kind kind = Kind::Click;
  std::string control;  // pick, type, paste, click, dblclick
  std::string text;     // the TEXT (escapes resolved) or the NAME
  int line = 0;         // from 1, in the script text

  std::string describe() const;  // "line 3: click cmdOK", for failure reasons
  friend bool operator==(const ScriptStep&, const ScriptStep&) = default;
};

const char* kindName(ScriptStep::Kind kind) noexcept;

// A line that is not a step. what() reads "line N: REASON".
class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& reason);
  int line() const noexcept { return m_line; }

 private:
  int m_line;
};

// Parses a whole script; the first bad line raises ScriptError.
std::vector<ScriptStep> parseScript(std::string_view script);

// Reads and parses a script file (UTF-8). A file that is missing, a folder, unreadable, larger
// than com::MaxTextFileBytes or not UTF-8 text raises ScriptError with line 0, naming the file and
// the cause.
std::vector<ScriptStep> loadScript(const std::filesystem::path& file);

}  // namespace toolkit
