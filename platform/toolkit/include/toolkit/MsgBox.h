// Modal message boxes. Every message box of the component and the host goes through msgBox.
#pragma once

#include <string>

namespace toolkit {

namespace MsgBox {
inline constexpr int OkOnly = 0;
inline constexpr int OkCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;

// Answers.
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace MsgBox

// Shows text (CR LF breaks lines; the text is plain, never markup) with the buttons (style & 7) and
// icon (style & 112; none for 0) the style names, captioned caption, over the active window, and
// returns the button pressed. The first button is the default one; Esc answers Cancel or No where
// the box has one (and OK on a box with OK alone). The message box keeps the text as given in its
// property MessageTextProperty, for whoever reads the box (the scripted operator).
int msgBox(const std::string& text, int style, const std::string& caption);

inline constexpr const char* MessageTextProperty = "toolkitMessageText";

}  // namespace toolkit
