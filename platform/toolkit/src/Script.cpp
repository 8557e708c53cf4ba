#include "toolkit/Script.h"

#include <array>

#include "com/Failure.h"
#include "com/Strings.h"
#include "com/TextFile.h"

namespace toolkit {

namespace {

using Kind = ScriptStep::Kind;

struct StepWord {
  const char* word;
  Kind kind;
  bool control;       // names a control
  bool text;          // takes TEXT (or NAME)
  bool textRequired;  // TEXT may not be empty
};

// kindName searches this table too, so a new kind needs an entry here both to be parsed and to be
// named in messages.
constexpr std::array<StepWord, 8> StepWords{{
    {"pick", Kind::Pick, true, true, true},
    {"type", Kind::Type, true, true, false},
    {"paste", Kind::Paste, true, true, false},
    {"click", Kind::Click, true, false, false},
    {"dblclick", Kind::DblClick, true, true, true},
    {"expect", Kind::Expect, false, true, true},
    {"shot", Kind::Shot, false, true, true},
    {"dump", Kind::Dump, false, true, true},
}};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The next word of rest (blanks before it skipped); rest keeps what follows it, without the one
// blank after the word.
std::string_view takeWord(std::string_view& rest) {
  while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && !isBlank(rest[end])) ++end;
  std::string_view word = rest.substr(0, end);
  // Just one blank goes with the word; more of them belong to what follows. With three blanks
  // between control name and x, the text of a type step is two blanks and x.
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return word;
}

std::string unescape(std::string_view text, int line) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 >= text.size())
      throw ScriptError(line, "a backslash ends the line (write \\\\ for a backslash)");
    const char next = text[++i];
    if (next == 'n') {
      out += '\n';
    } else if (next == '\\') {
      out += '\\';
    } else {
      throw ScriptError(line, std::string("unknown escape \\") + next + " (only \\n and \\\\ are known)");
    }
  }
  return out;
}

bool isPlainFileName(std::string_view name) {
  // No path separator passes below and a leading dot is refused here, so the name stays one plain
  // entry in the folder it is joined to.
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

const char* kindName(ScriptStep::Kind kind) noexcept {
  for (const auto& w : StepWords)
    if (w.kind == kind) return w.word;
  return "?";
}

std::string ScriptStep::describe() const {
  std::string out = "line " + std::to_string(line) + ": " + kindName(kind);
  if (!control.empty()) out += " " + com::text::terminalSafe(control);
  if (!text.empty()) out += " " + com::text::terminalSafe(text);
  return out;
}

ScriptError::ScriptError(int line, const std::string& reason)
    : std::runtime_error("line " + std::to_string(line) + ": " + reason), m_line(line) {}

std::vector<ScriptStep> parseScript(std::string_view script) {
  std::vector<ScriptStep> steps;
  int lineNumber = 0;
  while (!script.empty()) {
    ++lineNumber;
    const std::size_t end = script.find('\n');
    // On a last line without a line break end is npos, and substr then takes all that is left.
    std::string_view line = script.substr(0, end);
    script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string_view rest = line;
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || rest.front() == '#') continue;

    const std::string_view word = takeWord(rest);
    const StepWord* known = nullptr;
    for (const auto& w : StepWords)
      if (word == w.word) known = &w;
    if (!known) throw ScriptError(lineNumber, "unknown step \"" + std::string(word) + "\"");

    ScriptStep step;
    step.kind = known->kind;
    step.line = lineNumber;
    if (known->control) {
      step.control = std::string(takeWord(rest));
      if (step.control.empty())
        throw ScriptError(lineNumber, std::string(known->word) + " needs a control name");
    }
    if (known->text) {
      // Trailing blanks are kept as part of the text, since nothing trims the end of the line.
      step.text = unescape(rest, lineNumber);
      if (known->textRequired && step.text.empty())
        throw ScriptError(lineNumber,
                          std::string(known->word) + (known->kind == Kind::Shot || known->kind == Kind::Dump
                                                          ? " needs a file name"
                                                          : " needs a text"));
    } else {
      while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
      if (!rest.empty())
        throw ScriptError(lineNumber, std::string(known->word) + " takes only a control name, not \"" +
                                          std::string(rest) + "\"");
    }
    // Checked on the unescaped text, so a name with \n in it is refused for the line break it
    // became.
    if ((step.kind == Kind::Shot || step.kind == Kind::Dump) && !isPlainFileName(step.text))
      throw ScriptError(
          lineNumber,
          "\"" + step.text + "\" is not a plain file name (letters, digits, '-', '_', '.'; no leading '.')");
    steps.push_back(std::move(step));
  }
  return steps;
}

std::vector<ScriptStep> loadScript(const std::filesystem::path& file) {
  std::string text;
  try {
    text = com::readTextFile(file);
  } catch (const com::Failure& failure) {
    throw ScriptError(0, "cannot read the script " + failure.description());
  }
  return parseScript(text);
}

}  // namespace toolkit
