// Fonts for the forms: the dialogs show Chinese captions, so the application's default font must
// be one that covers simplified Chinese.
#pragma once

#include <string>
#include <thread>

namespace toolkit {

// The family Qt offers for simplified Chinese that the forms prefer, or "" when there is none.
std::string chineseFontFamily();

// Makes the application's default font a family that covers simplified Chinese, when one is
// installed, keeping the default point size. Waits for a FontPreload that is running first.
void initApplicationFonts();

// initApplicationFonts, once per QApplication: a form and a message box call it before they are
// built, so a program that preloads its fonts need not call initApplicationFonts itself.
void ensureApplicationFonts();

// True when Qt knows a family for simplified Chinese and the application's default font draws
// "原因代码" (with the fallbacks Qt uses for it).
bool hasChineseFont();

// Loads the system's font configuration ahead of the first font query. Reading and parsing it takes
// several milliseconds, which Qt otherwise spends on the GUI thread when the first form asks for a
// font. A program creates one right after its QApplication and goes on with its start-up meanwhile;
// the application's fonts wait for it when they are set. One at a time per process, on the GUI
// thread. Started before the QApplication, its thread overlaps the platform's own start and costs
// more CPU time than it saves wall time.
class FontPreload {
 public:
  // Starts the load on a thread of its own, kept off the core the caller runs on: a scheduler that
  // packs short-lived threads would queue it behind the caller. A process that may use one core
  // only starts none (the thread could only take turns with the caller, at the cost of switching
  // between them); Qt then loads the configuration on the first font query, as without a preload.
  FontPreload();
  ~FontPreload();  // waits for the load
  FontPreload(const FontPreload&) = delete;
  FontPreload& operator=(const FontPreload&) = delete;

  // Returns once the configuration is loaded, or failed to (Qt then loads it itself and reports what
  // it finds). Safe to call more than once.
  void wait();

 private:
  std::thread m_thread;
};

}  // namespace toolkit
