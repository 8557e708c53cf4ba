// Replaces the texts of a window by those of a caption file, keyed by the controls' tags.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace host {

struct CaptionTranslator : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{714037F5-939F-578D-8FB7-5B14F67B9A60}");

  // Loads the caption file at path (separators "\\" or "/"); a file that cannot be read raises a failure.
  virtual void LoadCharset(std::string& path) = 0;
  // Re-captions the form (or panel object) with the captions last loaded; the caller takes back
  // whatever reference target holds afterwards.
  virtual void TranslateForm(com::Ref<com::IUnknown>& target) = 0;
};

}  // namespace host
