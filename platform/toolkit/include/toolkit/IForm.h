// IForm: what every window of the toolkit offers to code that only holds an object reference to it
// (the caption translator, a panel's hand-back object).
#pragma once

#include "com/IUnknown.h"

class QWidget;

namespace toolkit {

struct IForm : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{3C5E0A52-7D71-4E0B-9E5C-2A8F2C1D9B40}");

  // The window and its controls, or nullptr while the form is not loaded.
  virtual QWidget* Window() noexcept = 0;
};

}  // namespace toolkit
