// Fonts for the forms: the dialogs show Chinese captions, so the application's default font must
// be one that covers simplified Chinese.
#pragma once

#include <future>
#include <string>

namespace toolkit {

// The family Qt offers for simplified Chinese that the forms prefer, or "" when there is none.
std::string chineseFontFamily();

// Loads the system's font configuration (the font folders and their caches, most of what the first
// font costs) on a thread of its own, so that a program's start goes on meanwhile. Call it once the
// QApplication exists, and keep the future for no longer than the application: Qt's font database
// must not start or end while the thread runs. Wait for it before initApplicationFonts; the
// returned future waits when destroyed.
std::future<void> loadFontConfiguration();

// Makes the application's default font a family that covers simplified Chinese, when one is
// installed, keeping the default point size. Call once after creating the QApplication.
void initApplicationFonts();

// True when Qt knows a family for simplified Chinese and the application's default font draws
// "原因代码" (with the fallbacks Qt uses for it).
bool hasChineseFont();

}  // namespace toolkit
