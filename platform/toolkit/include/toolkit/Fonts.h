// Fonts for the forms: the dialogs show Chinese captions, so the application's default font must
// be one that covers simplified Chinese.
#pragma once

#include <string>

namespace toolkit {

// The family Qt offers for simplified Chinese that the forms prefer, or "" when there is none.
std::string chineseFontFamily();

// Makes the application's default font a family that covers simplified Chinese, when one is
// installed, keeping the default point size. Call once after creating the QApplication.
void initApplicationFonts();

// True when Qt knows a family for simplified Chinese and the application's default font draws
// "原因代码" (with the fallbacks Qt uses for it).
bool hasChineseFont();

}  // namespace toolkit
