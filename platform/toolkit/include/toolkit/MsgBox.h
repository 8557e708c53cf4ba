// Modal message boxes. Every message box of the component and the host goes through msgBox.
#pragma once

#include <string>

namespace toolkit {

namespace MsgBox {
inline constexpr int OkOnly = 0;
inline constexpr int OkCancel = 1;
inline constexpr int YesNo = 4;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;

// Answers.
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace MsgBox

// Shows text (CR LF breaks lines) with the buttons and icon the style names, captioned caption,
// and returns the button pressed.
int msgBox(const std::string& text, int style, const std::string& caption);

}  // namespace toolkit
